// The shakuhachi strip of a long piece: building it after an edit, and
// repainting the part of it a window shows.
//
//   BM_ShakuhachiStripBuild   one part's strip of 1,000 bars of eighth pairs,
//                             in a document of 15 such parts
//   BM_ShakuhachiStripExposed the visible 1,690 x 200 px of that strip replayed
//   BM_ShakuhachiPagesLayout  that part laid out on clean-copy pages (the line
//                             picture, ~250 columns over ~28 pages, every note)
//   BM_ShakuhachiPageRaster   one of those pages rasterised (done once per page)
//   BM_ShakuhachiPageComposed a page of two such parts composed by the
//                             composer and rasterised, the painters' pages ready

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench_main.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "view_sheet_music/meloku_painter_shakuhachi.h"

namespace {

constexpr int kParts = 15;
constexpr int kBars = 1000;

void fill(MelokuRepository& repo) {
    MelokuData& d = repo.getData();
    d.chList.clear();
    d.chNameList.clear();
    writable(d.scoreList).clear();
    d.beatList.clear();
    auto beat = std::make_shared<MelokuBeat>();
    beat->signature = {4, 4};
    d.beatList.append(beat);
    for (int part = 0; part < kParts; ++part) {
        auto ch = std::make_shared<MelokuChData>();
        ch->inst = 0;
        ch->style = part % 2;
        d.chList.append(ch);
        d.chNameList.append(QStringLiteral("尺八"));
        for (qint64 t = 0; t < qint64(kBars) * 32; t += 4) {
            auto e = std::make_shared<MelokuScore>();
            e->ch = part;
            e->position = t;
            e->length = 4;
            e->shakuhachiList.append({qint64(5 + (t / 4) % 20), 0, 0});
            writable(d.scoreList).append(e);
        }
    }
}

QSize stripSize(MelokuRepository& repo) {
    return QSize(int(6 * (repo.getScoreLastPos() / 256 * 256 + 512)), 200);
}

void BM_ShakuhachiStripBuild(benchmark::State& state) {
    MelokuRepository repo;
    fill(repo);
    const QSize size = stripSize(repo);
    MelokuPainterShakuhachi painter(0, &repo);
    for (auto _ : state) {
        kit::Canvas c(size);
        painter.paint(c, size);
        benchmark::DoNotOptimize(c.recording().ops().size());
    }
}
BENCHMARK(BM_ShakuhachiStripBuild)->Unit(benchmark::kMillisecond);

void BM_ShakuhachiStripExposed(benchmark::State& state) {
    MelokuRepository repo;
    fill(repo);
    const QSize size = stripSize(repo);
    MelokuPainterShakuhachi painter(0, &repo);
    kit::Canvas c(size);
    painter.paint(c, size);
    const kit::Recording strip = c.take();
    QImage window(1690, 200, QImage::Format_ARGB32_Premultiplied);
    const QRectF exposed(6 * 16000, 0, 1690, 200);
    for (auto _ : state) {
        window.fill(Qt::white);
        QPainter p(&window);
        p.translate(-exposed.left(), 0);
        strip.replay(p, exposed);
        p.end();
        benchmark::DoNotOptimize(window.constBits());
    }
}
BENCHMARK(BM_ShakuhachiStripExposed)->Unit(benchmark::kMillisecond);

constexpr QSize kLine(280, 4093);

void BM_ShakuhachiPagesLayout(benchmark::State& state) {
    MelokuRepository repo;
    fill(repo);
    MelokuPainterShakuhachi painter(0, &repo);
    for (auto _ : state) {
        painter.create(kLine, true, {0}, 0);
        benchmark::DoNotOptimize(painter.getPageCount());
    }
    state.counters["pages"] = painter.getPageCount();
    state.counters["columns"] = double(painter.getLineStartTicks().size());
}
BENCHMARK(BM_ShakuhachiPagesLayout)->Unit(benchmark::kMillisecond);

void BM_ShakuhachiPageRaster(benchmark::State& state) {
    MelokuRepository repo;
    fill(repo);
    MelokuPainterShakuhachi painter(0, &repo);
    painter.create(kLine, true, {0}, 0);
    const kit::Recording& page = painter.getPages().picture(1);
    for (auto _ : state) {
        const QImage image = page.rasterize();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ShakuhachiPageRaster)->Unit(benchmark::kMillisecond);

void BM_ShakuhachiPageComposed(benchmark::State& state) {
    MelokuRepository repo;
    fill(repo);
    MelokuPainterScore composer(&repo, {0, 1}, 3);
    composer.init(kLine, true, {0, 1});
    composer.page = 1;
    {
        kit::Canvas warm(kit::PageSet::portrait);
        composer.paint(warm, kLine);  // the painters rasterise their page once
    }
    for (auto _ : state) {
        kit::Canvas page(kit::PageSet::portrait);
        page.fillReplace(Qt::white);
        composer.paint(page, kLine);
        const QImage image = page.recording().rasterize();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ShakuhachiPageComposed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QGuiApplication>(argc, argv);
}
