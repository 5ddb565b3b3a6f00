// One note added by a click on the edit canvas of the whole main page: the
// canvas and the notation strip under it, as the user sees them, on a
// document of 15 parts with four notes per bar and part (100, 1,000 and
// 5,000 bars) and a lyric on every bar, saved and opened again through the
// document writer and reader (so that its lyrics follow every other event, as
// in every saved document with lyrics), the current part a koto, a Bunka
// shamisen or a narimono part.
//
//   click          from the press until both the canvas and the strip have
//                  painted: at most 8 ms at 5,000 bars, and the 5,000-bar
//                  figure at most 1.5 times the 100-bar one
//   click_preview  from the press until the preview note reaches an audio
//                  player: at most 15 ms at 5,000 bars
//   delete         (BM_MainPageDelete) a note deleted by a second click
//                  within 0.3 s, from that press until both views have
//                  painted: the same goals as the click
//
// The page runs on the fake platform with the real playback engine (its
// SoundFont loaded first), maximised to 1920 x 1080 and scrolled to the
// middle of the piece. Each round clicks an empty cell of a row that sounds
// (one second after the last click, so that no click is the second of a
// quick pair) and runs the event loop until both views have painted. The
// medians are printed as counters, with the slowest round.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <optional>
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
constexpr int kRounds = 31;
// The parts of the benchmark document: 0 a Bunka shamisen (the start-up
// shamisen), 3 a koto, 8 a narimono part.
constexpr qint64 kShamisen = 0;
constexpr qint64 kKoto = 3;
constexpr qint64 kNarimono = 8;

using Clock = std::chrono::steady_clock;

using benchdocs::PaintCounter;
using benchdocs::sendMouse;

// Runs the event loop until `done` holds or `limit` has passed.
template <typename F>
bool runUntil(F&& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents();
    }
    return true;
}

// Notes the moment an audio player of the fake platform starts, as it
// happens (the event loop may go on with other work before it returns).
// A player made during the click (every player of the preview pool still
// busy) starts before it can be watched: `look()` notes it when it sees it.
class PlayWatch {
  public:
    explicit PlayWatch(fake::Platform& platform) : platform_(platform) {}
    void arm() {
        heard.reset();
        armedPlayers_ = platform_.audio->players.size();
        for (const auto& p : platform_.audio->players) {
            if (!p || watched_.contains(p.data())) continue;
            watched_.insert(p.data());
            QObject::connect(p.data(), &platform::AudioPlayer::playingChanged, p.data(),
                             [this](bool playing) {
                                 if (playing && !heard) heard = Clock::now();
                             });
        }
    }
    void look() {
        const auto& players = platform_.audio->players;
        for (qsizetype i = armedPlayers_; i < players.size() && !heard; ++i)
            if (players[i] && players[i]->playing) heard = Clock::now();
    }
    std::optional<Clock::time_point> heard;

  private:
    fake::Platform& platform_;
    QSet<QObject*> watched_;
    qsizetype armedPlayers_ = 0;
};

void runMainPage(benchmark::State& state, bool deleting) {
    const QtMessageHandler previous = qInstallMessageHandler(benchdocs::quietMessages);
    const int bars = int(state.range(0));
    const qint64 part = state.range(1);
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
    benchdocs::addEveryOtherKind(repo);
    benchdocs::fillGrid(repo, bars, kNotesPerBar);
    repo.touchAllScores();
    if (!benchdocs::reopenWithLyrics(repo, bars)) {
        state.SkipWithError("the document with lyrics was not read back");
        qInstallMessageHandler(previous);
        return;
    }
    repo.clearHistory();
    repo.saveHistory();
    d.edited = false;
    repo.changeCh(part);
    page.rebuild();
    auto* engine = dynamic_cast<MelokuMidiPlay*>(d.midiPlay.get());
    const bool ready = runUntil([&] {
        return d.viewEdit && d.viewEdit->isLoaded() && d.viewScore &&
               d.viewScore->melokuViewScoreDraw && d.viewScore->melokuViewScoreDraw->picture &&
               engine && engine->isLoaded();
    });
    if (!ready) {
        state.SkipWithError("the page, its strip or the playback engine did not load");
        qInstallMessageHandler(previous);
        return;
    }
    QWidget* canvas = qobject_cast<QGraphicsView*>(page.editCanvasView())->viewport();
    QWidget* strip = qobject_cast<QGraphicsView*>(page.scoreStripView())->viewport();
    PaintCounter canvasPaints;
    PaintCounter stripPaints;
    canvas->installEventFilter(&canvasPaints);
    strip->installEventFilter(&stripPaints);
    QScrollBar* scroll = page.horizontalScrollController1();
    scroll->setValue(scroll->maximum() / 2);
    runUntil([] { return false; }, std::chrono::seconds(2));  // to settle
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();

    // Empty cells of sounding rows in the visible part of the canvas, or,
    // for deleting, the middles of the notes there.
    const MelokuScale& scale = repo.getScaleData();
    const int left = scroll->value();
    const int width = page.editCanvasScrollView()->viewport()->width();
    std::vector<QPoint> cells;
    QSet<const MelokuRectTracker*> taken;
    for (qint64 row = 0; row < scale.count && cells.size() < size_t(kRounds) * 4; ++row) {
        if (scale.kindList.value(row) != 0 || scale.valueList.value(row) < 0) continue;
        for (int x = left + 30; x < left + width - 30 && cells.size() < size_t(kRounds) * 4;
             x += deleting ? 6 : 96) {
            const QPointF at(x, double(row * Def::rowHeight + Def::rowHeight / 2));
            const QList<MelokuRectTracker*> near = d.viewEdit->boxesNear(QRectF(at, QSizeF(1, 1)));
            if (!deleting && near.isEmpty()) cells.push_back(at.toPoint());
            if (deleting && near.size() == 1 && !taken.contains(near.first())) {
                taken.insert(near.first());
                cells.push_back(near.first()->globalRect().center().toPoint());
            }
        }
    }
    // Every note is deleted once.
    if (deleting) cells.resize(std::min(cells.size(), size_t(kRounds)));
    if (cells.size() < size_t(kRounds)) {
        state.SkipWithError(deleting ? "too few notes to delete" : "too few empty cells");
        qInstallMessageHandler(previous);
        return;
    }

    const int buildsBefore = page.buildCount();
    PlayWatch watch(platform);
    std::vector<double> clicks;
    std::vector<double> previews;
    size_t round = 0;
    for (auto _ : state) {
        // What the last click left queued is done before this one starts.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        clock.advance(1'000'000);
        for (const auto& p : platform.audio->players)
            if (p && p->playing) p->reportFinished();
        const QPoint at = cells[(round * 7) % cells.size()];
        ++round;
        if (deleting) {
            // The first click selects the note; the second, at the same
            // moment of the clock, deletes it.
            sendMouse(canvas, QEvent::MouseButtonPress, at);
            sendMouse(canvas, QEvent::MouseButtonRelease, at);
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        }
        const int canvasBefore = canvasPaints.paints;
        const int stripBefore = stripPaints.paints;
        watch.arm();
        const auto start = Clock::now();
        sendMouse(canvas, QEvent::MouseButtonPress, at);
        sendMouse(canvas, QEvent::MouseButtonRelease, at);
        const bool painted = runUntil([&] {
            watch.look();
            return canvasPaints.paints > canvasBefore && stripPaints.paints > stripBefore &&
                   (watch.heard || part == kNarimono || deleting);
        });
        const std::optional<Clock::time_point> heard = watch.heard;
        const auto end = Clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        clicks.push_back(seconds);
        if (heard) previews.push_back(std::chrono::duration<double>(*heard - start).count());
        state.SetIterationTime(seconds);
        if (!painted) {
            const std::string why =
                std::string("a click left a view unpainted or unheard: canvas ") +
                (canvasPaints.paints > canvasBefore ? "painted" : "not painted") + ", strip " +
                (stripPaints.paints > stripBefore ? "painted" : "not painted") + ", preview " +
                (heard ? "heard" : "not heard");
            state.SkipWithError(why.c_str());
            break;
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2] * 1000;
    };
    state.counters["click_ms"] = median(clicks);
    state.counters["click_max_ms"] =
        clicks.empty() ? 0 : *std::max_element(clicks.begin(), clicks.end()) * 1000;
    if (!deleting) state.counters["preview_ms"] = median(previews);
    state.counters["events"] = double(d.scoreList.size());
    state.counters["page_builds"] = double(page.buildCount() - buildsBefore);
    qInstallMessageHandler(previous);
}

// Every part kind at every length, each a set of timed rounds.
void partsAndBars(benchmark::internal::Benchmark* b) {
    for (qint64 part : {kKoto, kShamisen, kNarimono})
        for (int bars : {100, 1000, 5000}) b->Args({bars, part});
    b->ArgNames({"bars", "part"})
        ->Iterations(kRounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void BM_MainPageClick(benchmark::State& state) {
    runMainPage(state, false);
}
void BM_MainPageDelete(benchmark::State& state) {
    runMainPage(state, true);
}

BENCHMARK(BM_MainPageClick)->Apply(partsAndBars);
BENCHMARK(BM_MainPageDelete)->Apply(partsAndBars);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv, [] { app::loadFonts(); });
}
