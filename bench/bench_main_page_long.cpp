// Edits and scrolling on the whole main page, on a long piece read from a
// file with lyrics: 15 parts with four notes per bar and part (100 and 5,000
// bars), lyrics on lines 0 and 1 at every bar, the document written by the
// program's own writer and opened through its reader (which keeps the lyrics
// after every other event), the current part a koto, a Bunka shamisen, a
// narimono, a shakuhachi or a sanshin part, scrolled to the middle.
//
//   action 0  click: an empty cell of a sounding row, from the press until
//             both the canvas and the strip have painted
//   action 1  delete: a note deleted by a second click within 0.3 s
//   action 2  drag: a note dragged one row down
//   action 3  scroll: the canvas (and with it the strip) moved on by one
//             screen, until both have painted
//   action 4  undo: of a click on an empty cell (the click not timed), from
//             the undo until both have painted
//   action 5  part switch: from the next part to this one, until the page's
//             new canvas and strip have painted the part
//
// Goals: every figure at 5,000 bars at most 16 ms (a part switch 50 ms) and
// at most twice its 100-bar figure. The medians are printed as counters, with
// the slowest round.
//
//   action 6  memory: 1,000 clicks each taken back by undo (one benchmark
//             round); the resident size after 100 and after 1,000 cycles,
//             which should lie within 2 MB of each other.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench_documents.h"
#include "bench_main.h"
#include "model/def_canvas.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "model/notice_service.h"
#include "support/fake_platform.h"
#include "view/meloku_clock.h"
#include "view/meloku_midi_play.h"
#include "view/meloku_rect_tracker.h"
#include "view/meloku_view_edit.h"
#include "view/meloku_view_main_hooks.h"
#include "view/my_home_page.h"
#include "view/panels/meloku_view_edit_scoreinfo.h"
#include "view/panels/meloku_view_inst_widget.h"
#include "view/panels/meloku_view_scale.h"
#include "view/score/meloku_view_all.h"
#include "view/score/meloku_view_score.h"

namespace {

constexpr int kNotesPerBar = 4;
constexpr int kRounds = 15;
enum Action {
    kClick = 0,
    kDelete = 1,
    kDrag = 2,
    kScroll = 3,
    kUndo = 4,
    kPartSwitch = 5,
    kUndoMemory = 6
};

using Clock = std::chrono::steady_clock;
using benchdocs::PaintCounter;
using benchdocs::sendMouse;

template <typename F>
bool runUntil(F&& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents();
    }
    return true;
}

// Counts the paints of the viewports of the canvas and the strip, whichever
// views the page holds at the time (a part switch builds new ones).
class ViewPaints : public QObject {
  public:
    int canvas = 0;
    int strip = 0;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint || !object->parent()) return false;
        const QString name = object->parent()->objectName();
        if (name == QLatin1String("editCanvas")) ++canvas;
        if (name == QLatin1String("melokuViewScore")) ++strip;
        return false;
    }
};

// The resident size of the process, in bytes.
double residentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0;
    long resident = 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

void moveMouse(QWidget* target, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), target->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &event);
}

// The benchmark document as the program writes it: the grid, sanshin notes
// on a string, and lyrics on lines 0 and 1 at every bar.
QString documentText(int bars) {
    MelokuRepository repo;
    benchdocs::addEveryOtherKind(repo);
    benchdocs::fillGrid(repo, bars, kNotesPerBar);
    MelokuData& d = repo.getData();
    for (const MelokuScorePtr& e : d.scoreList)
        for (MelokuSanshin& r : e->sanshinList) r.stringNo = 1 + (r.value % 3);
    for (qint64 bar = 0; bar < bars; ++bar) {
        for (qint64 line = 0; line < 2; ++line) {
            auto lyric = std::make_shared<MelokuScore>();
            lyric->kind = MelokuScore::kindLyric;
            lyric->ch = line;
            lyric->position = bar * 32;
            lyric->kashiList.append(
                MelokuKashi{line == 0 ? QStringLiteral("はな") : QStringLiteral("つき")});
            writable(d.scoreList).append(lyric);
        }
    }
    repo.touchAllScores();
    return repo.dataSave().join(QLatin1Char('\n'));
}

void BM_MainPageLong(benchmark::State& state) {
    const QtMessageHandler previous = qInstallMessageHandler(benchdocs::quietMessages);
    const int bars = int(state.range(0));
    const qint64 part = state.range(1);
    const auto action = Action(state.range(2));
    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuManualClock clock;
    mainPageHooks() = {};
    registerMelokuViewEdit();
    registerMelokuViewScore();
    registerMelokuViewAll();
    registerMelokuViewScale();
    registerMelokuViewInstWidget();
    registerMelokuViewEditScoreInfo();
    registerMelokuMidiPlay();

    MyHomePage page;
    page.resize(1920, 1080);
    page.show();
    runUntil([&] { return page.buildCount() > 0; });
    MelokuRepository& repo = page.repository();
    MelokuData& d = repo.getData();
    if (!repo.dataOpen(documentText(bars))) {
        state.SkipWithError("the document was refused");
        qInstallMessageHandler(previous);
        return;
    }
    repo.clearHistory();
    repo.saveHistory();
    d.edited = false;
    repo.changeCh(part);
    page.rebuild();
    const bool ready = runUntil([&] {
        return d.viewEdit && d.viewEdit->isLoaded() && d.viewScore &&
               d.viewScore->melokuViewScoreDraw && d.viewScore->melokuViewScoreDraw->picture;
    });
    if (!ready) {
        state.SkipWithError("the page or its strip did not load");
        qInstallMessageHandler(previous);
        return;
    }
    QWidget* canvas = qobject_cast<QGraphicsView*>(page.editCanvasView())->viewport();
    ViewPaints paints;
    qApp->installEventFilter(&paints);
    const auto loaded = [&] {
        return d.viewEdit && d.viewEdit->isLoaded() && d.viewScore &&
               d.viewScore->melokuViewScoreDraw && d.viewScore->melokuViewScoreDraw->picture;
    };
    // Until the canvas has painted and the strip has painted its part.
    const auto paintedSince = [&](int canvasBefore, int stripBefore) {
        int stripLoaded = -1;
        return runUntil([&] {
            if (stripLoaded < 0 && loaded()) stripLoaded = std::max(stripBefore, paints.strip - 1);
            return paints.canvas > canvasBefore && stripLoaded >= 0 && paints.strip > stripLoaded;
        });
    };
    QScrollBar* scroll = page.horizontalScrollController1();
    scroll->setValue(scroll->maximum() / 2);
    runUntil([] { return false; }, std::chrono::seconds(2));  // to settle
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();

    const MelokuScale& scale = repo.getScaleData();
    const int left = scroll->value();
    const int width = page.editCanvasScrollView()->viewport()->width();
    std::vector<QPoint> cells;
    if (action != kScroll && action != kPartSwitch) {
        // Empty cells of sounding rows on screen, or the middles of notes.
        const bool onNotes = action != kClick && action != kUndo && action != kUndoMemory;
        QSet<const MelokuRectTracker*> taken;
        for (qint64 row = 0; row + 1 < scale.count && cells.size() < size_t(kRounds) * 4; ++row) {
            const auto sounding = [&](qint64 r) {
                return scale.kindList.value(r) == 0 && scale.valueList.value(r) >= 0;
            };
            // A drag goes one row down, onto a row that sounds too.
            if (!sounding(row) || (action == kDrag && !sounding(row + 1))) continue;
            for (int x = left + 30; x < left + width - 30 && cells.size() < size_t(kRounds) * 4;
                 x += onNotes ? 6 : 96) {
                const QPointF at(x, double(row * Def::rowHeight + Def::rowHeight / 2));
                const QList<MelokuRectTracker*> near =
                    d.viewEdit->boxesNear(QRectF(at, QSizeF(1, 1)));
                if (!onNotes && near.isEmpty()) cells.push_back(at.toPoint());
                if (onNotes && near.size() == 1 && !taken.contains(near.first())) {
                    taken.insert(near.first());
                    cells.push_back(near.first()->globalRect().center().toPoint());
                }
            }
        }
        if (onNotes) cells.resize(std::min(cells.size(), size_t(kRounds)));
        if (cells.size() < size_t(kRounds)) {
            state.SkipWithError("too few cells or notes on screen");
            qInstallMessageHandler(previous);
            return;
        }
    }

    const int buildsBefore = page.buildCount();
    std::vector<double> rounds;
    size_t round = 0;
    const int screen = scroll->pageStep() > 0 ? scroll->pageStep() : width;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        clock.advance(1'000'000);
        const QPoint at = cells.empty() ? QPoint() : cells[(round * 7) % cells.size()];
        if (action == kDelete) {
            // The first click selects the note; the second deletes it.
            sendMouse(canvas, QEvent::MouseButtonPress, at);
            sendMouse(canvas, QEvent::MouseButtonRelease, at);
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        }
        if (action == kUndo) {
            const int c = paints.canvas;
            const int s = paints.strip;
            sendMouse(canvas, QEvent::MouseButtonPress, at);
            sendMouse(canvas, QEvent::MouseButtonRelease, at);
            if (!paintedSince(c, s)) {
                state.SkipWithError("the click left a view unpainted");
                break;
            }
        }
        if (action == kPartSwitch) {
            page.showNextPart();
            if (!runUntil([&] { return loaded() && d.ch == part + 1; })) {
                state.SkipWithError("the other part did not load");
                break;
            }
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        }
        if (action == kUndoMemory) {
            const auto start = Clock::now();
            for (int cycle = 1; cycle <= 1000; ++cycle) {
                const QPoint cell = cells[size_t(cycle * 7) % cells.size()];
                int c = paints.canvas;
                int s = paints.strip;
                sendMouse(canvas, QEvent::MouseButtonPress, cell);
                sendMouse(canvas, QEvent::MouseButtonRelease, cell);
                if (!paintedSince(c, s)) break;
                c = paints.canvas;
                s = paints.strip;
                page.undo();
                if (!paintedSince(c, s)) break;
                canvas = qobject_cast<QGraphicsView*>(page.editCanvasView())->viewport();
                clock.advance(1'000'000);
                // The resident size, and the bytes the allocator hands out
                // (growth there is memory held; growth of the resident size
                // alone is the allocator's own).
                if (cycle == 100 || cycle == 1000) {
                    const std::string n = std::to_string(cycle);
                    state.counters["rss" + n + "_mb"] = residentBytes() / 1e6;
                    state.counters["heap" + n + "_mb"] = double(mallinfo2().uordblks) / 1e6;
                }
            }
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            continue;
        }
        const int canvasBefore = paints.canvas;
        const int stripBefore = paints.strip;
        const auto start = Clock::now();
        switch (action) {
            case kUndo:
                page.undo();
                break;
            case kPartSwitch:
                page.showPreviousPart();
                break;
            case kClick:
            case kDelete:
                sendMouse(canvas, QEvent::MouseButtonPress, at);
                sendMouse(canvas, QEvent::MouseButtonRelease, at);
                break;
            case kDrag: {
                const QPoint to = at + QPoint(0, int(Def::rowHeight));
                sendMouse(canvas, QEvent::MouseButtonPress, at);
                moveMouse(canvas, at + QPoint(0, int(Def::rowHeight) / 2));
                moveMouse(canvas, to);
                sendMouse(canvas, QEvent::MouseButtonRelease, to);
                break;
            }
            case kScroll:
                // On and back, so that the rounds stay in the middle.
                scroll->setValue(scroll->value() + (round % 2 == 0 ? screen : -screen));
                break;
        }
        ++round;
        const bool painted = paintedSince(canvasBefore, stripBefore);
        // A part switch or a rebuilt page has new views.
        canvas = qobject_cast<QGraphicsView*>(page.editCanvasView())->viewport();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        rounds.push_back(seconds);
        state.SetIterationTime(seconds);
        if (!painted) {
            state.SkipWithError("a round left a view unpainted");
            break;
        }
    }
    std::vector<double> sorted = rounds;
    std::sort(sorted.begin(), sorted.end());
    state.counters["median_ms"] = sorted.empty() ? 0 : sorted[sorted.size() / 2] * 1000;
    state.counters["max_ms"] = sorted.empty() ? 0 : sorted.back() * 1000;
    state.counters["events"] = double(d.scoreList.size());
    state.counters["page_builds"] = double(page.buildCount() - buildsBefore);
    qApp->removeEventFilter(&paints);
    qInstallMessageHandler(previous);
}

// part: 3 koto, 0 Bunka shamisen, 8 narimono, 1 shakuhachi, 6 sanshin.
void partsBarsActions(benchmark::internal::Benchmark* b) {
    for (int action : {kClick, kDelete, kDrag, kScroll, kUndo, kPartSwitch})
        for (qint64 part : {3, 0, 8, 1, 6})
            for (int bars : {100, 5000}) b->Args({bars, part, action});
    b->ArgNames({"bars", "part", "action"})
        ->Iterations(kRounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_MainPageLong)->Apply(partsBarsActions);
BENCHMARK(BM_MainPageLong)
    ->Args({5000, 3, kUndoMemory})
    ->ArgNames({"bars", "part", "action"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv, [] { app::loadFonts(); });
}
