// The koto notation strip on a long piece: 15 koto parts of N bars in 4/4,
// each bar with a chord, a triplet, a press, a rest and a long note.
//
//   BM_StripRecord/N      recording the current part's whole strip (what
//                         rebuildPicture does after an edit)
//   BM_StripRepaint/N/at  replaying the visible 1690 x 200 window of that
//                         recording at the start (0), middle (1) or end (2),
//                         as the strip does on every frame

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench_documents.h"
#include "model/def/def_canvas.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_koto.h"
#include "view_sheet_music/meloku_painter_score.h"

namespace {

constexpr int kParts = 15;
constexpr QSize kWindow(1690, Def::stripHeight);

std::unique_ptr<MelokuRepository> longPiece(int bars) {
    auto repo = std::make_unique<MelokuRepository>();
    MelokuData& d = repo->getData();
    d.chList.clear();
    d.chNameList.clear();
    writable(d.scoreList).clear();
    for (int ch = 0; ch < kParts; ++ch) {
        auto part = std::make_shared<MelokuChData>();
        part->inst = 3;
        d.chList.append(part);
        d.chNameList.append(QStringLiteral("箏"));
    }
    auto beat = std::make_shared<MelokuBeat>();
    beat->signature = {4, 4};
    d.beatList = {beat};
    for (int bar = 0; bar < bars; ++bar) {
        const qint64 t = 32 * bar;
        for (int ch = 0; ch < kParts; ++ch) {
            benchdocs::kotoBar(d, ch, t);
        }
    }
    return repo;
}

QSize stripSize(const MelokuRepository& repo) {
    const qint64 w = Def::pxPerTick * (repo.getScoreLastPos() + 512);
    return QSize(int(w), Def::stripHeight);
}

kit::Recording record(MelokuRepository& repo) {
    const QSize size = stripSize(repo);
    kit::Canvas canvas(size);
    canvas.fillReplace(Qt::white);
    MelokuPainterScore composer(&repo, {0}, 3);
    composer.paint(canvas, size);
    return canvas.take();
}

void BM_StripRecord(benchmark::State& state) {
    auto repo = longPiece(int(state.range(0)));
    qsizetype ops = 0;
    for (auto _ : state) {
        const kit::Recording r = record(*repo);
        ops = r.ops().size();
        benchmark::DoNotOptimize(ops);
    }
    state.counters["ops"] = double(ops);
}
BENCHMARK(BM_StripRecord)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_StripRepaint(benchmark::State& state) {
    auto repo = longPiece(int(state.range(0)));
    const kit::Recording r = record(*repo);
    const qreal width = r.size().width();
    const qreal left = state.range(1) == 0   ? 0
                       : state.range(1) == 1 ? width / 2
                                             : width - kWindow.width();
    QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::white);
        QPainter painter(&frame);
        painter.translate(-left, 0);
        r.replay(painter, QRectF(left, 0, kWindow.width(), kWindow.height()));
    }
}
BENCHMARK(BM_StripRepaint)->ArgsProduct({{100, 1000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QGuiApplication>(argc, argv);
}
