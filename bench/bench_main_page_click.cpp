// What the user does on the whole main page of a long piece read from a
// file with lyrics: 15 parts with four notes per bar and part (100 and 5,000
// bars), lyrics on lines 0 and 1 at every bar, the document written by the
// program's own writer to a file and opened through File > Open (its reader
// keeps the lyrics after every other event), the current part a koto, a Bunka shamisen, a
// narimono, a shakuhachi or a sanshin part, scrolled to the middle.
//
//   click   an empty cell of a sounding row clicked (a note added)
//   delete  a note deleted by a second click within 0.3 s
//   drag    a note dragged one row down
//   undo    the undo of a note just added by a click
//   paste   eight bars on screen dragged on the ruler, copied (Ctrl+C), a
//           click on the ruler behind them and pasted (Ctrl+V): the part's
//           notes and the lyrics of those bars
//   long paste  the 150 bars of the part's notes before the screen (600 at
//           four a bar) pasted right behind them, and its undo
//   lyric   one character typed into the lyric field of the score-info panel
//   scroll  the canvas (and with it the strip) moved on by one screen
//   switch  a part switch to the part, from the part next to it
//   switch after an edit  the same, right after a note was added in the part
//           next to it (the part's strip was recorded before that edit)
//
// Each case runs twice: with the strip's lines waiting to be recorded as
// they come into view (as after the document was opened), and with every
// line recorded first (the piece scrolled through once, so that every strip
// line and canvas box has come into view, and the strip read whole before
// each round, as after the user scrolled or played through the piece): what
// an edit costs must not follow how much of the piece has been seen. With
// KANZORA_BENCH_TRACE each round also prints the processor time of the main
// thread, a figure a busy machine inflates less.
//
// Each round is timed from the action (a paste: from the drag on the ruler)
// until both the canvas and the strip have painted (a typed lyric: the strip, the canvas shows no
// lyric text; a part switch: the first paint of the new canvas and strip); each figure is the
// median of 7 rounds. After each paste and scroll the strip is compared, untimed, with the part
// recorded afresh and whole: a difference fails the case (KANZORA_BENCH_CHECK=0
// leaves the checks out, for a profile).
// Goals: every figure at 5,000 bars at most 16 ms and at most twice its
// 100-bar figure, lines waiting or recorded. The tables are printed at the
// end; each case's medians are also its counters.

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define KANZORA_BENCH_HAS_CALLGRIND 1
#endif

#include <QApplication>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "bench_documents.h"
#include "bench_main.h"
#include "bench_main_page.h"
#include "model/def/def_canvas.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_position.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/canvas/meloku_viewmodel_edit_ops.h"
#include "view/common/meloku_clock.h"
#include "view/main/meloku_view_drawer.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/panels/meloku_view_edit_scoreinfo.h"
#include "view/panels/meloku_view_inst_widget.h"
#include "view/panels/meloku_view_scale.h"
#include "view/sound/meloku_midi_play.h"
#include "view/strip/meloku_view_all.h"
#include "view/strip/meloku_view_strip.h"

namespace {

constexpr int kNotesPerBar = 4;
// KANZORA_BENCH_ROUNDS=n times n rounds instead (for a profile).
const int kRounds = qEnvironmentVariableIsSet("KANZORA_BENCH_ROUNDS")
                        ? qMax(1, qEnvironmentVariableIntValue("KANZORA_BENCH_ROUNDS"))
                        : 7;
constexpr qint64 kBarTicks = 32;

enum Action {
    kClick,
    kDelete,
    kDrag,
    kUndo,
    kPaste,
    kLyric,
    kScroll,
    kSwitch,
    kLongPaste,
    kLongPasteUndo,
    kSwitchAfterEdit,
    kActions
};
constexpr std::array<const char*, kActions> kActionNames = {
    "click adds a note",    "double-click delete",     "drag a note one row",
    "undo of the last add", "paste of 8 bars",         "one lyric character typed",
    "scroll one screen",    "part switch to the part", "paste of 150 bars",
    "undo of that paste",   "switch after an edit"};

// part: 3 koto, 0 Bunka shamisen, 8 narimono, 1 shakuhachi, 6 sanshin.
struct Notation {
    qint64 part;
    const char* name;
};
constexpr std::array<Notation, 5> kNotations = {
    {{3, "koto"}, {0, "Bunka"}, {8, "narimono"}, {1, "shakuhachi"}, {6, "sanshin"}}};
constexpr std::array<int, 2> kBars = {100, 5000};
// Whether the strip's lines are all recorded before each round.
constexpr std::array<const char*, 2> kLines = {"lines waiting", "lines all recorded"};

// The medians of every case that ran: [action][part][bars][recorded] in ms,
// negative when the action could not be done.
std::map<std::array<qint64, 4>, double>& table() {
    static std::map<std::array<qint64, 4>, double> t;
    return t;
}
// The same for the processor time of the main thread over the timed rounds,
// a figure a busy machine inflates less than the time on the clock.
std::map<std::array<qint64, 4>, double>& cpuTable() {
    static std::map<std::array<qint64, 4>, double> t;
    return t;
}

using Clock = std::chrono::steady_clock;
using benchdocs::sendMouse;

using benchdocs::PagePaints;
using benchdocs::runUntil;
using benchdocs::settle;

void moveMouse(QWidget* target, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), target->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &event);
}

// The benchmark document as the program writes it: the grid, sanshin notes
// on a string, and lyrics on lines 0 and 1 at every bar.
QString documentText(int bars) {
    return benchdocs::lyricsDocumentText(bars, kNotesPerBar);
}

// The main page with the document open, the part current, scrolled to the
// middle, and what the rounds need.
class Bench {
  public:
    Bench(int bars, qint64 part, bool recorded) : bars_(bars), part_(part), recorded_(recorded) {
        page.resize(1920, 1080);
        page.show();
        runUntil([&] { return page.buildCount() > 0; });
    }

    // Opens the document; empty when all went well, else why not.
    std::string open() {
        MelokuRepository& repo = page.repository();
        MelokuData& d = repo.getData();
        // Written to a file and opened through File > Open, as the user
        // opens a saved piece: the real reader and everything the open
        // command does after it.
        const QString path = platform.dirs->dir.filePath(QStringLiteral("long.mlk"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(documentText(bars_).toUtf8()) < 0)
            return "the document could not be written";
        file.close();
        platform.files->nextOpen = path;
        const int builds = page.buildCount();
        page.runDrawerAction(DrawerEntry::openFile);
        if (!runUntil([&] { return page.buildCount() > builds; }) || d.filePath != path)
            return "the document was refused";
        // The part chosen as the title bar's part switch does.
        repo.changeCh(part_);
        page.rebuild();
        if (!loaded()) return "the page or its strip did not load";
        // A click sounds its note once the SoundFont is in: the case that
        // runs first would otherwise be timed without that work.
        const auto* sound = dynamic_cast<const MelokuMidiPlay*>(d.midiPlay.get());
        if (!sound || !runUntil([&] { return sound->isLoaded(); }))
            return "the SoundFont did not load";
        // The playback synthesizers load in the background once the SoundFont
        // is in, on every core: the rounds are timed after that.
        // (Under callgrind, which runs one thread at a time, they take minutes
        // and are left to load; it counts the instructions of the rounds.)
        if (!qEnvironmentVariableIsSet("KANZORA_BENCH_CALLGRIND") &&
            !runUntil([&] { return sound->isReadyToRender(); }))
            return "the playback synthesizers did not load";
        if (recorded_) {
            // Scrolled through the whole piece first, as the user does: every
            // line of the strip and every box of the canvas comes into view.
            const int step = qMax(1, page.editCanvasScrollView()->viewport()->width());
            for (int at = 0; at < scroll()->maximum() + step; at += step) {
                scroll()->setValue(qMin(at, scroll()->maximum()));
                settle();
            }
        }
        scroll()->setValue(scroll()->maximum() / 2);
        runUntil([] { return false; }, std::chrono::seconds(1));  // to settle
        settle();
        return {};
    }

    bool loaded() {
        MelokuData& d = data();
        return runUntil([&] {
            return d.viewEdit && d.viewEdit->isLoaded() && d.viewScore &&
                   d.viewScore->melokuViewScoreDraw && d.viewScore->melokuViewScoreDraw->picture;
        });
    }

    MelokuData& data() { return page.repository().getData(); }

    // Has the strip shown now record every line it still waits for, as a
    // scroll through the whole piece would (when the case wants them all
    // recorded).
    void recordStrip() {
        if (!recorded_) return;
        MelokuData& d = data();
        if (!d.viewScore || !d.viewScore->melokuViewScoreDraw) return;
        MelokuViewScoreDraw& strip = *d.viewScore->melokuViewScoreDraw;
        if (strip.picture) strip.picture->load();
    }
    // Whether the strip has taken in every change and shows, operation by
    // operation, what recording the current part afresh and whole shows (the
    // lines it still waits for recorded aside). Reports on the console when
    // it does not.
    //
    // The whole recording makes and lets go hundreds of thousands of small
    // blocks. In the main thread's heap they would leave it fragmented, and
    // every later allocation of a few hundred bytes or more would search the
    // fragments (several ms a round at 5,000 bars): the rounds after a check
    // would pay for it, as they would not in the program. So the check runs
    // on a thread of its own, whose blocks glibc takes from another arena,
    // while the main thread waits for it.
    bool stripExact(const char* after) {
        MelokuData& d = data();
        MelokuViewScoreDraw* s = d.viewScore ? d.viewScore->melokuViewScoreDraw.data() : nullptr;
        bool exact = false;
        if (s && s->picture && !s->stale()) {
            std::thread aside([&] {
                MelokuViewScoreDraw fresh(page.repository(), s->channel, QPointF(), s->size());
                exact = fresh._buildPicture(false).ops() == s->wholePictureAside().ops();
            });
            aside.join();
        }
        if (!exact) std::fprintf(stderr, "the strip is not exact after %s\n", after);
        return exact;
    }

    QScrollBar* scroll() { return page.horizontalScrollController1(); }
    QWidget* canvas() { return qobject_cast<QGraphicsView*>(page.editCanvasView())->viewport(); }
    MelokuViewModelEdit& edits() { return MelokuViewModelEdit::provide(page); }

    // Empty cells of sounding rows on screen, or the middles of single note
    // boxes there (for a drag, on a row with a sounding row below).
    std::vector<QPoint> cells(Action action, size_t wanted) {
        const MelokuScale& scale = page.repository().getScaleData();
        const int left = scroll()->value();
        const int width = page.editCanvasScrollView()->viewport()->width();
        const bool onNotes = action != kClick && action != kUndo;
        std::vector<QPoint> out;
        QSet<const MelokuRectTracker*> taken;
        const auto sounding = [&](qint64 r) {
            return scale.kindList.value(r) == 0 && scale.valueList.value(r) >= 0;
        };
        QScrollArea* area = page.editCanvasScrollView();
        if (onNotes) {
            // The notes may stand on rows below the part of the canvas shown
            // (a sanshin part's): the canvas is scrolled down to the first
            // row with a note on screen.
            for (qint64 row = 0; row + 1 < scale.count; ++row) {
                if (!sounding(row) || (action == kDrag && !sounding(row + 1))) continue;
                const QRectF band(left, double(row * Def::rowHeight), width, Def::rowHeight);
                if (data().viewEdit->boxesNear(band).isEmpty()) continue;
                const int top = area->verticalScrollBar()->value();
                if (row * Def::rowHeight < top ||
                    (row + 2) * Def::rowHeight > top + area->viewport()->height()) {
                    area->verticalScrollBar()->setValue(int(row * Def::rowHeight) -
                                                        2 * Def::rowHeight);
                    settle();
                }
                break;
            }
        }
        for (qint64 row = 0; row + 1 < scale.count && out.size() < wanted * 4; ++row) {
            if (!sounding(row) || (action == kDrag && !sounding(row + 1))) continue;
            // Only rows the canvas shows (a drag: its target row too).
            const int top = area->verticalScrollBar()->value();
            const qint64 lastRow = action == kDrag ? row + 1 : row;
            if (row * Def::rowHeight < top ||
                (lastRow + 1) * Def::rowHeight > top + area->viewport()->height())
                continue;
            for (int x = left + 30; x < left + width - 30 && out.size() < wanted * 4;
                 x += onNotes ? 6 : 96) {
                const QPointF at(x, double(row * Def::rowHeight + Def::rowHeight / 2));
                const QList<MelokuRectTracker*> near =
                    data().viewEdit->boxesNear(QRectF(at, QSizeF(1, 1)));
                if (!onNotes && near.isEmpty()) out.push_back(at.toPoint());
                if (onNotes && near.size() == 1 && !taken.contains(near.first())) {
                    taken.insert(near.first());
                    out.push_back(near.first()->globalRect().center().toPoint());
                }
            }
        }
        if (onNotes) out.resize(std::min(out.size(), wanted));
        return out;
    }

    // Times `act` until both views have painted after it; `prepare` runs
    // before each round, untimed. The median in ms, or -1 when a round could
    // not be done or left a view unpainted.
    // What a round waits for: both views painted, the strip alone (a lyric
    // typed changes no box of the canvas), or both views built anew.
    enum class Wait { painted, stripPainted, rebuilt };
    // `check` runs after each round, untimed: false fails the case.
    double rounds(const std::function<bool(int)>& prepare, const std::function<void(int)>& act,
                  Wait wait = Wait::painted, const std::function<bool()>& check = {}) {
        std::vector<double> times;
        std::vector<double> cpu;
        lastCpuMs = -1;
        for (int round = 0; round < kRounds; ++round) {
            settle();
            clock.advance(1'000'000);
            recordStrip();
            if (!prepare(round)) return -1;
            settle();
            recordStrip();
            settle();
            const int canvasBefore = paints.canvas;
            const int stripBefore = paints.strip;
            const int buildsBefore = page.buildCount();
            const quint64 notedBefore = page.repository().scoreJournal().serial();
            const auto start = Clock::now();
            const double cpuBefore = threadCpuMs();
            profile("enable");
            act(round);
            const bool painted = runUntil(
                [&] {
                    return (wait != Wait::rebuilt || page.buildCount() > buildsBefore) &&
                           (wait == Wait::stripPainted || paints.canvas > canvasBefore) &&
                           paints.strip > stripBefore;
                },
                std::chrono::seconds(30));
            profile("disable");
            if (!painted) {
                if (qEnvironmentVariableIsSet("KANZORA_BENCH_TRACE"))
                    std::fprintf(stderr, " unpainted: canvas %d, strip %d\n",
                                 paints.canvas - canvasBefore, paints.strip - stripBefore);
                return -1;
            }
            if (qEnvironmentVariableIsSet("KANZORA_BENCH_TRACE")) {
                // How much of the strip the round recorded again.
                const MelokuViewScoreDraw* strip =
                    data().viewScore ? data().viewScore->melokuViewScoreDraw.data() : nullptr;
                const auto lines = strip ? strip->lastLinesRecorded() : std::nullopt;
                std::fprintf(
                    stderr, " %s (%llu noted, %.1f ms of the main thread)",
                    lines ? std::to_string(*lines).c_str() : "whole",
                    (unsigned long long)(page.repository().scoreJournal().serial() - notedBefore),
                    threadCpuMs() - cpuBefore);
            }
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            cpu.push_back(threadCpuMs() - cpuBefore);
            // KANZORA_BENCH_CHECK=0 leaves the checks out (for a profile).
            if (check && qEnvironmentVariable("KANZORA_BENCH_CHECK") != QLatin1String("0") &&
                !check())
                return -1;
        }
        std::sort(times.begin(), times.end());
        std::sort(cpu.begin(), cpu.end());
        lastCpuMs = cpu[cpu.size() / 2];
        return times[times.size() / 2] * 1000;
    }

    // The median processor time of the main thread over the rounds of the
    // last case, in ms (-1 when it failed).
    double lastCpuMs = -1;

    // The processor time of this thread so far, in ms: beside the figures
    // when the machine is busy.
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

    // KANZORA_BENCH_PERF=CTL,ACK: the control and acknowledgement fifos of
    // a `perf record -D -1 --control=fifo:CTL,ACK`, which then samples the
    // timed rounds alone.
    static void profile(const char* command) {
#ifdef KANZORA_BENCH_HAS_CALLGRIND
        // KANZORA_BENCH_CALLGRIND: under `valgrind --tool=callgrind
        // --collect-atstart=no`, the timed rounds alone are counted.
        if (qEnvironmentVariableIsSet("KANZORA_BENCH_CALLGRIND")) CALLGRIND_TOGGLE_COLLECT;
#endif
        static const QStringList fifos =
            qEnvironmentVariable("KANZORA_BENCH_PERF").split(QLatin1Char(','));
        static FILE* control =
            fifos.size() == 2 ? std::fopen(fifos[0].toLocal8Bit().constData(), "w") : nullptr;
        static FILE* ack = control ? std::fopen(fifos[1].toLocal8Bit().constData(), "r") : nullptr;
        if (!control || !ack) return;
        std::fprintf(control, "%s\n", command);
        std::fflush(control);
        char answer[16];
        if (!std::fgets(answer, sizeof answer, ack)) return;
    }

    double run(Action action) {
        MelokuData& d = data();
        QWidget* view = canvas();
        const auto none = [](int) { return true; };
        switch (action) {
            case kClick:
            case kDelete:
            case kDrag: {
                const std::vector<QPoint> at = cells(action, kRounds);
                if (at.size() < size_t(kRounds)) return -1;
                const auto select = [&](int round) {
                    // The first click selects the note; the second deletes it.
                    if (action != kDelete) return true;
                    sendMouse(canvas(), QEvent::MouseButtonPress, at[size_t(round)]);
                    sendMouse(canvas(), QEvent::MouseButtonRelease, at[size_t(round)]);
                    return true;
                };
                return rounds(select, [&](int round) {
                    const QPoint p = at[size_t(round)];
                    if (action == kDrag) {
                        const QPoint to = p + QPoint(0, int(Def::rowHeight));
                        sendMouse(view, QEvent::MouseButtonPress, p);
                        moveMouse(view, p + QPoint(0, int(Def::rowHeight) / 2));
                        moveMouse(view, to);
                        sendMouse(view, QEvent::MouseButtonRelease, to);
                    } else {
                        sendMouse(view, QEvent::MouseButtonPress, p);
                        sendMouse(view, QEvent::MouseButtonRelease, p);
                    }
                });
            }
            case kUndo: {
                const std::vector<QPoint> at = cells(kClick, kRounds);
                if (at.size() < size_t(kRounds)) return -1;
                const auto add = [&](int round) {
                    const int before = paints.strip;
                    const QPoint p = at[size_t(round)];
                    sendMouse(canvas(), QEvent::MouseButtonPress, p);
                    sendMouse(canvas(), QEvent::MouseButtonRelease, p);
                    return runUntil([&] { return paints.strip > before; });
                };
                return rounds(add, [&](int) { page.undo(); });
            }
            case kPaste: {
                // Eight bars dragged on the ruler from the left of the screen,
                // copied, a click on the ruler right behind them (never into
                // what the next round copies) and pasted, each by its input:
                // timed from the drag until both views have painted the paste.
                const qint64 left = qint64(scroll()->value() / Def::pxPerTick);
                const qint64 from = (left / kBarTicks + 1) * kBarTicks;
                const qint64 column = from + 8 * kBarTicks;
                auto* ruler = qobject_cast<QGraphicsView*>(page.rulerView());
                if (!ruler) return -1;
                const auto at = [&](qint64 tick) {
                    return ruler->mapFromScene(QPointF(qreal(tick * Def::pxPerTick) + 3, 20));
                };
                qsizetype events = d.scoreList.size();
                const auto unselected = [&](int) {
                    edits().clearSelectedTracker();
                    events = d.scoreList.size();
                    return true;
                };
                return rounds(
                    unselected,
                    [&](int) {
                        QWidget* port = ruler->viewport();
                        QTest::mousePress(port, Qt::LeftButton, {}, at(from));
                        QTest::mouseMove(port, at(from + 4 * kBarTicks));
                        QTest::mouseMove(port, at(from + 8 * kBarTicks));
                        QTest::mouseRelease(port, Qt::LeftButton, {}, at(from + 8 * kBarTicks));
                        QTest::keyClick(&page, Qt::Key_C, Qt::ControlModifier);
                        QTest::mouseClick(port, Qt::LeftButton, {}, at(column));
                        QTest::keyClick(&page, Qt::Key_V, Qt::ControlModifier);
                    },
                    Wait::painted,
                    [&] {
                        // Each round pastes the bars' notes and lyrics again.
                        const bool pasted = d.scoreList.size() > events;
                        events = d.scoreList.size();
                        return pasted && stripExact("a paste");
                    });
            }
            case kLongPaste:
            case kLongPasteUndo: {
                // The 150 bars of the part's notes before the screen, copied
                // and pasted right behind them, on screen (where both views
                // show the paste); the undo round pastes untimed and times
                // the undo.
                constexpr qint64 kLongBars = 150;
                const qint64 left = qint64(scroll()->value() / Def::pxPerTick);
                const qint64 column = (left / kBarTicks + 1) * kBarTicks;
                const qint64 from = qMax<qint64>(0, column - kLongBars * kBarTicks);
                const auto copy = [&](int) {
                    edits().clearSelectedTracker();
                    const QRectF bars(qreal(from * Def::pxPerTick), 0,
                                      qreal(kLongBars * kBarTicks * Def::pxPerTick), 1e6);
                    for (MelokuRectTracker* box : data().viewEdit->boxesNear(bars)) {
                        if (!box->score || box->pieceIndex != 0) continue;
                        const MelokuScore& e = *box->score;
                        if (e.ch == data().ch && e.kind != MelokuScore::kindLyric &&
                            e.position >= from && e.position < from + kLongBars * kBarTicks)
                            edits().addSelectedTracker(box);
                    }
                    if (!edits().isCopyEnabled()) return false;
                    edits().onEditCopy(true);
                    edits().clearSelectedTracker();
                    edits().selectedLine(column, std::nullopt);
                    if (!edits().isPasteEnabled()) return false;
                    if (action == kLongPaste) return true;
                    const int before = paints.strip;
                    edits().onEditPaste();
                    return runUntil([&] { return paints.strip > before; });
                };
                if (action == kLongPaste) return rounds(copy, [&](int) { edits().onEditPaste(); });
                return rounds(copy, [&](int) { page.undo(); });
            }
            case kLyric: {
                // A lyric box on screen selected by a click, then a key typed
                // into the panel's lyric field.
                QLineEdit* field = nullptr;
                const auto select = [&](int round) {
                    const int left = scroll()->value();
                    const int width = page.editCanvasScrollView()->viewport()->width();
                    std::vector<MelokuRectTracker*> lyrics;
                    const QRectF screen(left, 0, width, 1e6);
                    for (MelokuRectTracker* box : data().viewEdit->boxesNear(screen)) {
                        if (!box->score || box->score->kind != MelokuScore::kindLyric) continue;
                        const QRectF r = box->globalRect();
                        if (r.left() > left + 30 && r.right() < left + width - 30)
                            lyrics.push_back(box);
                    }
                    if (qEnvironmentVariableIsSet("KANZORA_BENCH_TRACE"))
                        std::fprintf(stderr, "lyric boxes on screen: %zu\n", lyrics.size());
                    if (lyrics.empty()) return false;
                    edits().clearSelectedTracker();
                    const QPoint p =
                        lyrics[size_t(round * 3) % lyrics.size()]->globalRect().center().toPoint();
                    sendMouse(canvas(), QEvent::MouseButtonPress, p);
                    sendMouse(canvas(), QEvent::MouseButtonRelease, p);
                    settle();
                    field = page.findChild<QLineEdit*>(QStringLiteral("songTextEditController"));
                    if (!field) return false;
                    field->end(false);
                    return true;
                };
                return rounds(
                    select, [&](int) { QTest::keyClick(field, Qt::Key_A); }, Wait::stripPainted);
            }
            case kScroll: {
                const int screen = scroll()->pageStep() > 0
                                       ? scroll()->pageStep()
                                       : page.editCanvasScrollView()->viewport()->width();
                return rounds(
                    none,
                    [&](int round) {
                        // On and back, so that the rounds stay in the middle.
                        scroll()->setValue(scroll()->value() + (round % 2 == 0 ? screen : -screen));
                    },
                    Wait::painted, [&] { return stripExact("a scroll"); });
            }
            case kSwitch:
            case kSwitchAfterEdit: {
                const bool fromNext = part_ + 1 < d.chList.size();
                const auto away = [&](int) {
                    const int builds = page.buildCount();
                    if (fromNext)
                        page.showNextPart();
                    else
                        page.showPreviousPart();
                    if (!runUntil([&] { return page.buildCount() > builds; }) || !loaded())
                        return false;
                    if (action == kSwitch) return true;
                    // A note added there, the part's strip painted after it
                    // (a tap right after the canvas was made counts as a
                    // second tap).
                    settle();
                    clock.advance(1'000'000);
                    const std::vector<QPoint> at = cells(kClick, 1);
                    if (at.empty()) return false;
                    const int before = paints.strip;
                    const qsizetype events = d.scoreList.size();
                    sendMouse(canvas(), QEvent::MouseButtonPress, at.front());
                    sendMouse(canvas(), QEvent::MouseButtonRelease, at.front());
                    return runUntil([&] { return paints.strip > before; }) &&
                           d.scoreList.size() == events + 1;
                };
                return rounds(
                    away,
                    [&](int) {
                        if (fromNext)
                            page.showPreviousPart();
                        else
                            page.showNextPart();
                    },
                    Wait::rebuilt);
            }
            case kActions:
                break;
        }
        return -1;
    }

  private:
    // Registered before the page is made: its repository takes the sound
    // engine when it is built, and without it a click sounds nothing.
    struct Registered {
        Registered() { benchdocs::registerMainPage(); }
    } registered_;

  public:
    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuManualClock clock;
    MyHomePage page;
    PagePaints paints{page};

  private:
    int bars_;
    qint64 part_;
    bool recorded_;
};

void BM_MainPage(benchmark::State& state) {
    const QtMessageHandler previous = qInstallMessageHandler(benchdocs::quietMessages);
    const int bars = int(state.range(0));
    const qint64 part = state.range(1);
    const bool recorded = state.range(2) != 0;
    for (auto _ : state) {
        Bench bench(bars, part, recorded);
        if (const std::string why = bench.open(); !why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        // KANZORA_BENCH_ACTIONS=0,2 runs only those actions (for a profile).
        const QStringList only = qEnvironmentVariable("KANZORA_BENCH_ACTIONS")
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (int a = 0; a < kActions; ++a) {
            if (!only.isEmpty() && !only.contains(QString::number(a))) continue;
            const auto began = Clock::now();
            const double ms = bench.run(Action(a));
            if (qEnvironmentVariableIsSet("KANZORA_BENCH_TRACE"))
                std::fprintf(stderr, "%s: %.1f ms, the whole action %.1f s\n",
                             kActionNames[size_t(a)], ms,
                             std::chrono::duration<double>(Clock::now() - began).count());
            table()[{a, part, bars, recorded}] = ms;
            cpuTable()[{a, part, bars, recorded}] = ms < 0 ? -1 : bench.lastCpuMs;
            state.counters[kActionNames[size_t(a)]] = ms;
        }
        state.counters["events"] = double(bench.data().scoreList.size());
    }
    qInstallMessageHandler(previous);
}

void partsAndBars(benchmark::internal::Benchmark* b) {
    for (int recorded = 0; recorded < 2; ++recorded)
        for (const Notation& n : kNotations)
            for (int bars : kBars) b->Args({bars, n.part, recorded});
    b->ArgNames({"bars", "part", "recorded"})->Iterations(1)->Unit(benchmark::kSecond);
}

BENCHMARK(BM_MainPage)->Apply(partsAndBars);

void printTable(const std::map<std::array<qint64, 4>, double>& figures, const char* what) {
    const auto cell = [&](int a, qint64 part, int bars, int recorded) -> std::string {
        const auto it = figures.find({a, part, bars, recorded});
        if (it == figures.end()) return "";
        if (it->second < 0) return "failed";
        // Under a millisecond a tenth is a third of the figure: the 2x
        // comparison of two such figures needs the hundredths.
        char text[32];
        std::snprintf(text, sizeof text, it->second < 1 ? "%.2f" : "%.1f", it->second);
        return text;
    };
    for (int recorded = 0; recorded < 2; ++recorded) {
        std::printf("\n| %s, medians of %d (100 -> 5,000 bars), %s |", what, kRounds,
                    kLines[size_t(recorded)]);
        for (const Notation& n : kNotations) std::printf(" %s |", n.name);
        std::printf("\n|---|");
        for (size_t i = 0; i < kNotations.size(); ++i) std::printf("---|");
        std::printf("\n");
        for (int a = 0; a < kActions; ++a) {
            std::printf("| %s |", kActionNames[size_t(a)]);
            for (const Notation& n : kNotations)
                std::printf(" %s -> %s |", cell(a, n.part, kBars[0], recorded).c_str(),
                            cell(a, n.part, kBars[1], recorded).c_str());
            std::printf("\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int result = benchdocs::runBenchmarks<QApplication>(argc, argv, [] { app::loadFonts(); });
    printTable(table(), "ms");
    printTable(cpuTable(), "main thread processor ms");
    return result;
}
