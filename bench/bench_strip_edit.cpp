// The notation strip after one added note, on its own: the strip view
// brought up to the document and one screen of it painted (the insertion
// into the event list not counted), on a document of
// 15 parts with four notes per bar and part (100, 1,000 and 5,000 bars), the
// part a koto, a Bunka shamisen or a narimono part. An edit records again
// only the lines it reached, so the figure should not grow with the piece.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/app.h"
#include "bench_documents.h"
#include "bench_main.h"
#include "model/def/def_canvas.h"
#include "view/strip/meloku_view_strip.h"

namespace {

void BM_StripAfterEdit(benchmark::State& state) {
    const QtMessageHandler previous = qInstallMessageHandler(benchdocs::quietMessages);
    const int bars = int(state.range(0));
    const int part = int(state.range(1));
    auto repo = benchdocs::gridDocument(bars, 4);
    MelokuData& d = repo->getData();
    d.imageNarimonoLarge = std::make_shared<const QImage>(1020, 240, QImage::Format_ARGB32);
    const QSizeF size(Def::pxPerTick * 32.0 * (bars + 4), 200);
    MelokuViewScoreDraw strip(*repo, part, QPointF(), size);
    strip.rebuildPicture();
    QImage screen(1920, 200, QImage::Format_ARGB32_Premultiplied);
    // Notes go into the second half of the piece, between the grid's notes,
    // never past its end (a longer piece is recorded whole).
    const qint64 first = qint64(bars) * 16 + 2;
    qint64 position = first;
    std::size_t lines = 0;
    for (auto _ : state) {
        // The insertion into the list is the repository's work, not the strip's.
        state.PauseTiming();
        repo->addScore(repo_test::note(d, part, position, 2));
        state.ResumeTiming();
        strip.rebuildPicture();
        QPainter painter(&screen);
        const qreal left = Def::pxPerTick * qreal(position) - 960;
        painter.translate(-left, 0);
        strip.picture->replay(painter, QRectF(left, 0, 1920, 200));
        painter.end();
        lines = strip.lastLinesRecorded().value_or(0);
        position += 8;
        if (position >= qint64(bars) * 32 - 8) position = first;
    }
    state.counters["lines_recorded"] = double(lines);
    state.counters["events"] = double(d.scoreList.size());
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_StripAfterEdit)
    ->ArgsProduct({{100, 1000, 5000}, {3, 0, 8}})
    ->ArgNames({"bars", "part"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv, [] { app::loadFonts(); });
}
