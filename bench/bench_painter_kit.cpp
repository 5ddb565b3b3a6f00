// The painter kit's costly steps: copying slices of a long line picture into
// columns (only what each clip shows is kept), rasterising a page, and
// replaying a recording with a cull rectangle.
//
//   BM_LineIntoColumns   a 20,000-tick line picture (grid every 4 ticks) cut into 9 columns
//   BM_PageRaster        a 2894 x 4093 page of 9 such columns rasterised
//   BM_BlankPageRaster   a white page alone, for comparison
//   BM_CulledReplay      the same page replayed into a 280-px strip only

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench_main.h"
#include "view_sheet_music/kit/canvas.h"

namespace {

constexpr int kTicks = 20000;
constexpr int kPx = 28;

kit::Recording linePicture() {
    kit::Canvas c(QSize(280, kTicks * kPx));
    c.fillReplace(Qt::white);
    const kit::Paint stroke = kit::Paint::stroke(2);
    for (int t = 0; t < kTicks; t += 4) {
        if (t % 32 == 0)
            c.drawRect(0, kPx * t, 280, kPx * t + 6, kit::Paint::filled());
        else
            c.drawLine(t % 8 == 0 ? 0 : 163, kPx * t, 280, kPx * t, stroke);
    }
    return c.take();
}

kit::Recording page(const kit::Recording& line) {
    kit::Canvas p(QSize(2894, 4093));
    p.fillReplace(Qt::white);
    for (int col = 0; col < 9; ++col) {
        const int x = 2454 - 280 * col;
        const int start = 128 * (col + 40);
        p.save();
        p.clipRectLTRB(x, 0, x + 280, 128 * kPx + 1);
        p.translate(x, -kPx * start);
        p.drawRecording(line);
        p.restore();
    }
    return p.take();
}

void BM_LineIntoColumns(benchmark::State& state) {
    const kit::Recording line = linePicture();
    for (auto _ : state) benchmark::DoNotOptimize(page(line).ops().size());
}
BENCHMARK(BM_LineIntoColumns)->Unit(benchmark::kMillisecond);

void BM_PageRaster(benchmark::State& state) {
    const kit::Recording p = page(linePicture());
    for (auto _ : state) benchmark::DoNotOptimize(p.rasterize().constBits());
}
BENCHMARK(BM_PageRaster)->Unit(benchmark::kMillisecond);

void BM_BlankPageRaster(benchmark::State& state) {
    kit::Canvas c(QSize(2894, 4093));
    c.fillReplace(Qt::white);
    const kit::Recording p = c.take();
    for (auto _ : state) benchmark::DoNotOptimize(p.rasterize().constBits());
}
BENCHMARK(BM_BlankPageRaster)->Unit(benchmark::kMillisecond);

void BM_CulledReplay(benchmark::State& state) {
    const kit::Recording p = page(linePicture());
    QImage strip(280, 4093, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        strip.fill(Qt::white);
        QPainter painter(&strip);
        painter.translate(-1334, 0);
        p.replay(painter, QRectF(1334, 0, 280, 4093));
    }
}
BENCHMARK(BM_CulledReplay)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QGuiApplication>(argc, argv);
}
