// The memory a long editing session keeps on the main page: the document of
// the main-page benchmark (15 parts, four notes a bar, lyrics on lines 0 and
// 1 at every bar, 5,000 bars, opened from its text) with a koto part current
// and scrolled to the middle; one cycle clicks an empty cell of the canvas
// (a note added) and undoes it, each waiting until the strip has painted.
// The resident memory is read after 100 and after 1,000 cycles (the undo
// history is full long before the first figure). Goal: the second figure
// within 2 MB of the first. The heap in use (glibc's count of allocated
// bytes) is printed beside it, as it does not depend on what the allocator
// keeps for later.
//
// The page runs as under the program's event loop: what it lets go with
// deleteLater goes (processEvents alone never deletes it, and a bench that
// only calls processEvents piles up every box, notice and view let go), and
// each preview's sound plays to its end. The SoundFont has loaded before the
// first cycle.
//
// KANZORA_BENCH_CYCLES=a,b reads the figures after a and b cycles instead
// (a smaller count under a heap profiler); KANZORA_BENCH_BARS=n opens a
// document of n bars.
//
// BM_LongDocumentMemory/<part> holds the same document with the koto (3) or
// the narimono (8) part current and prints the resident memory and the heap
// at each step of a session: the page alone with the SoundFont in; the
// document opened, scrolled to the middle and painted; the strip read whole
// (every line recorded) and painted; the canvas scrolled from the start to the end a
// screen at a time; a few notes added and undone. Last comes the peak
// resident memory of the process (VmHWM): run one case per process
// (--benchmark_filter) to read it for that case alone. Each step is read
// once the page has been left alone for two seconds, as a user pausing leaves
// it: what the views let go a moment after a paint or an edit is gone, and
// the freed memory handed back (the program's delays run on the benchmark's
// manual clock, which the pause moves on). Goal: at 5,000 bars
// at most 150 MB above the same case at 100 bars, the peak no more than a
// third above that.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsView>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench_documents.h"
#include "bench_main.h"
#include "bench_main_page.h"
#include "core/sound/synth_pool.h"
#include "model/def/def_canvas.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/fake_platform.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/common/meloku_clock.h"
#include "view/main/my_home_page.h"
#include "view/strip/meloku_view_strip.h"

namespace {

constexpr qint64 kKotoPart = 3;

// The resident memory now (VmRSS) in kB, -1 when unknown.
long rssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The bytes the program has allocated and not freed, in kB.
long heapKb() {
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

using benchdocs::runUntil;

// Two seconds with no input, the clock moved on in steps with the event
// loop run between them: the delayed work of the views (letting go of what
// is far from the screen, handing freed memory back) is done by then.
void rest(MelokuManualClock& clock) {
    for (int step = 0; step < 40; ++step) {
        clock.advance(50'000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

using benchdocs::pageLoaded;

// Opens the benchmark document of `bars` bars on the page, the part current;
// empty when all went well, else why not.
const char* openDocument(MyHomePage& page, int bars, qint64 part) {
    MelokuRepository& repo = page.repository();
    MelokuData& d = repo.getData();
    if (!repo.dataOpen(benchdocs::lyricsDocumentText(bars, 4))) return "the document was refused";
    repo.clearHistory();
    repo.saveHistory();
    d.edited = false;
    repo.changeCh(part);
    page.rebuild();
    if (!runUntil([&] { return pageLoaded(d); })) return "the page did not load";
    return "";
}

// Counts the strip's paints.
class StripPaints : public QObject {
  public:
    explicit StripPaints(MyHomePage& page) : page_(page) { qApp->installEventFilter(this); }
    ~StripPaints() override { qApp->removeEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* strip = qobject_cast<QGraphicsView*>(page_.scoreStripView());
        if (strip && watched == strip->viewport()) ++paints;
        return false;
    }

  private:
    MyHomePage& page_;
};

void BM_ClickUndoMemory(benchmark::State& state) {
    const QtMessageHandler previous = qInstallMessageHandler(benchdocs::quietMessages);
    const int bars = qEnvironmentVariableIsSet("KANZORA_BENCH_BARS")
                         ? qMax(1, qEnvironmentVariableIntValue("KANZORA_BENCH_BARS"))
                         : 5000;
    const QStringList counts =
        qEnvironmentVariable("KANZORA_BENCH_CYCLES", QStringLiteral("100,1000"))
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int first = qMax(1, counts.value(0).toInt());
    const int second = qMax(first, counts.value(1).toInt());
    for (auto _ : state) {
        benchdocs::ShownPage shown;
        MyHomePage& page = shown.page;
        MelokuRepository& repo = page.repository();
        MelokuData& d = repo.getData();
        if (const char* why = openDocument(page, bars, kKotoPart); *why) {
            state.SkipWithError(why);
            break;
        }
        const auto loaded = [&] { return pageLoaded(d); };
        // The SoundFont loads in the background for a while after the page
        // starts; its memory is no part of what the cycles keep.
        runUntil([] { return MelokuSound::renderSynthsReady(); }, std::chrono::seconds(300));
        MelokuSound::waitRenderSynthsLoaded();
        QScrollBar* scroll = page.horizontalScrollController1();
        scroll->setValue(scroll->maximum() / 2);
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();

        // An empty cell of the first sounding row on screen.
        const MelokuScale& scale = repo.getScaleData();
        QPoint cell(-1, -1);
        for (qint64 row = 0; row < scale.count && cell.x() < 0; ++row) {
            if (scale.kindList.value(row) != 0 || scale.valueList.value(row) < 0) continue;
            for (int x = scroll->value() + 40; x < scroll->value() + 1200; x += 6) {
                const QPointF at(x, double(row * Def::rowHeight + Def::rowHeight / 2));
                if (d.viewEdit->boxesNear(QRectF(at, QSizeF(1, 1))).isEmpty()) {
                    cell = at.toPoint();
                    break;
                }
            }
        }
        if (cell.x() < 0) {
            state.SkipWithError("no empty cell on screen");
            break;
        }
        QWidget* canvas = qobject_cast<QGraphicsView*>(page.editCanvasView())->viewport();
        StripPaints paints(page);
        const qsizetype events = d.scoreList.size();
        const auto cycle = [&]() -> bool {
            shown.clock.advance(1'000'000);
            int before = paints.paints;
            benchdocs::sendMouse(canvas, QEvent::MouseButtonPress, cell);
            benchdocs::sendMouse(canvas, QEvent::MouseButtonRelease, cell);
            if (!runUntil([&] { return paints.paints > before; })) return false;
            if (d.scoreList.size() != events + 1) {
                std::fprintf(stderr, "the click added no note\n");
                return false;
            }
            before = paints.paints;
            page.undo();
            if (!runUntil([&] { return paints.paints > before; }) || !runUntil(loaded))
                return false;
            // The note's preview has played to its end, as a real player
            // reports (the stand-in player reports nothing by itself).
            for (const QPointer<fake::AudioPlayer>& player : shown.platform.audio->players)
                if (player && player->playing) player->reportFinished();
            // The canvas may have been built anew by the undo.
            canvas = qobject_cast<QGraphicsView*>(page.editCanvasView())->viewport();
            return d.scoreList.size() == events;
        };
        long rss[2] = {0, 0};
        long heap[2] = {0, 0};
        const auto began = std::chrono::steady_clock::now();
        bool ok = true;
        for (int i = 1; i <= second && ok; ++i) {
            ok = cycle();
            if (i == first || i == second) {
                for (int k = 0; k < 20; ++k) {
                    QCoreApplication::processEvents();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                rss[i == second] = rssKb();
                heap[i == second] = heapKb();
                if (first == second) rss[0] = rss[1], heap[0] = heap[1];
            }
        }
        if (!ok) {
            state.SkipWithError("a click or its undo did not change the document");
            break;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.counters["rss after first (MB)"] = double(rss[0]) / 1024;
        state.counters["rss after second (MB)"] = double(rss[1]) / 1024;
        state.counters["heap after first (MB)"] = double(heap[0]) / 1024;
        state.counters["heap after second (MB)"] = double(heap[1]) / 1024;
        std::printf(
            "\n%d bars, %lld events: after %d cycles RSS %.1f MB (heap %.1f MB), after %d cycles "
            "RSS %.1f MB (heap %.1f MB): %+.2f MB (heap %+.2f MB), %.1f KB a cycle; %.1f s\n",
            bars, (long long)events, first, double(rss[0]) / 1024, double(heap[0]) / 1024, second,
            double(rss[1]) / 1024, double(heap[1]) / 1024, double(rss[1] - rss[0]) / 1024,
            double(heap[1] - heap[0]) / 1024,
            second > first ? double(heap[1] - heap[0]) / double(second - first) : 0.0, seconds);
    }
    qInstallMessageHandler(previous);
}

BENCHMARK(BM_ClickUndoMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_LongDocumentMemory(benchmark::State& state) {
    const QtMessageHandler previous = qInstallMessageHandler(benchdocs::quietMessages);
    const int bars = qEnvironmentVariableIsSet("KANZORA_BENCH_BARS")
                         ? qMax(1, qEnvironmentVariableIntValue("KANZORA_BENCH_BARS"))
                         : 5000;
    const qint64 part = state.range(0);
    for (auto _ : state) {
        benchdocs::ShownPage shown;
        MyHomePage& page = shown.page;
        runUntil([] { return MelokuSound::renderSynthsReady(); }, std::chrono::seconds(300));
        MelokuSound::waitRenderSynthsLoaded();
        benchdocs::settle();
        std::printf("\n%d bars, part %lld:\n", bars, (long long)part);
        const auto step = [&](const char* what, const char* counter) {
            rest(shown.clock);
            const long rss = rssKb(), heap = heapKb();
            std::printf("  %-34s RSS %7.1f MB  heap %7.1f MB\n", what, double(rss) / 1024,
                        double(heap) / 1024);
            state.counters[std::string(counter) + " RSS (MB)"] = double(rss) / 1024;
            state.counters[std::string(counter) + " heap (MB)"] = double(heap) / 1024;
        };
        step("the page alone", "page");

        MelokuRepository& repo = page.repository();
        MelokuData& d = repo.getData();
        if (const char* why = openDocument(page, bars, part); *why) {
            state.SkipWithError(why);
            break;
        }
        const auto loaded = [&] { return pageLoaded(d); };
        StripPaints paints(page);
        QScrollBar* scroll = page.horizontalScrollController1();
        scroll->setValue(scroll->maximum() / 2);
        runUntil([&] { return paints.paints > 0; });
        step("opened, painted in the middle", "opened");

        // Every line of the strip recorded, as after playing the piece
        // through, then a frame painted.
        if (MelokuViewScoreDraw* strip = d.viewScore->melokuViewScoreDraw) {
            strip->picture->load();
            const int before = paints.paints;
            strip->update();
            runUntil([&] { return paints.paints > before; });
            // The strip lets go of the far lines a moment after the frame,
            // a slice at a time: the slices run back to back inside the
            // clock's step here, so the time between the ends of two is
            // the later one's.
            std::vector<std::chrono::steady_clock::time_point> ends;
            qsizetype letGo = 0;
            const QMetaObject::Connection timing = QObject::connect(
                strip, &MelokuViewScoreDraw::recordingsLetGo, [&](qsizetype count) {
                    ends.push_back(std::chrono::steady_clock::now());
                    letGo += count;
                });
            const auto began = std::chrono::steady_clock::now();
            shown.clock.advance(MelokuViewScoreDraw::kKeepAfterMs * 1000);
            QObject::disconnect(timing);
            double longest = 0;
            for (std::size_t i = 0; i < ends.size(); ++i)
                longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                                ends[i] - (i ? ends[i - 1] : began))
                                                .count());
            std::printf("  %-34s %lld recordings in %zu slices, the longest %.2f ms\n",
                        "the far lines let go", (long long)letGo, ends.size(), longest);
            state.counters["longest let-go slice (ms)"] = longest;
        }
        step("the strip's lines all recorded", "strip whole");

        const int screen = scroll->pageStep() > 0
                               ? scroll->pageStep()
                               : page.editCanvasScrollView()->viewport()->width();
        for (int at = 0;; at += screen) {
            scroll->setValue(qMin(at, scroll->maximum()));
            const int before = paints.paints;
            runUntil([&] { return paints.paints > before; }, std::chrono::seconds(10));
            // The moment after the frame at which the views let go.
            shown.clock.advance(
                qMax(MelokuViewEdit::kReleaseAfterMs, MelokuViewScoreDraw::kKeepAfterMs) * 1000);
            if (at >= scroll->maximum()) break;
        }
        step("scrolled through to the end", "scrolled");

        // Notes added and undone in the middle.
        scroll->setValue(scroll->maximum() / 2);
        benchdocs::settle();
        const MelokuScale& scale = repo.getScaleData();
        int edits = 0;
        for (qint64 row = 0; row < scale.count && edits < 10; ++row) {
            if (scale.kindList.value(row) != 0 || scale.valueList.value(row) < 0) continue;
            for (int x = scroll->value() + 40; x < scroll->value() + 1200 && edits < 10; x += 96) {
                const QPointF at(x, double(row * Def::rowHeight + Def::rowHeight / 2));
                if (!d.viewEdit->boxesNear(QRectF(at, QSizeF(1, 1))).isEmpty()) continue;
                QWidget* canvas = qobject_cast<QGraphicsView*>(page.editCanvasView())->viewport();
                shown.clock.advance(1'000'000);
                const int before = paints.paints;
                benchdocs::sendMouse(canvas, QEvent::MouseButtonPress, at.toPoint());
                benchdocs::sendMouse(canvas, QEvent::MouseButtonRelease, at.toPoint());
                runUntil([&] { return paints.paints > before; });
                ++edits;
            }
        }
        for (int i = 0; i < edits; ++i) {
            const int before = paints.paints;
            page.undo();
            runUntil([&] { return paints.paints > before; });
            runUntil(loaded);
        }
        step("10 notes added and undone", "edited");
        const long peak = benchdocs::peakRssKb();
        std::printf("  %-34s RSS %7.1f MB\n", "peak (VmHWM)", double(peak) / 1024);
        state.counters["peak RSS (MB)"] = double(peak) / 1024;
    }
    qInstallMessageHandler(previous);
}

BENCHMARK(BM_LongDocumentMemory)->Arg(3)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv, [] { app::loadFonts(); });
}
