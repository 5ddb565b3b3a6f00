#pragma once
// The main page on the fake platform with a document opened from a file
// through the program's own reader, driven the way the user drives it:
// pointer events on the edit canvas, the strip brought up to date on the
// next turn of the event loop.

#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "kanzora_test_paths.h"
#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_scale.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "support/waits.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_menu.h"
#include "view/canvas/meloku_view_menu_anchor.h"
#include "view/canvas/meloku_view_position.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/common/meloku_clock.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"
#include "view/strip/meloku_view_strip.h"
#include "view_sheet_music/kit/painter_music.h"

class FileDocumentPage {
  public:
    FileDocumentPage() {
        mainPageHooks() = {};
        melokuSceneLinks() = {};
        registerMelokuViewEdit();
        registerMelokuViewScore();
        registerMelokuViewPosition();
        registerMelokuViewRightMenu();
        page = std::make_unique<MyHomePage>();
        page->resize(1400, 900);
        page->show();
    }
    ~FileDocumentPage() {
        page.reset();
        mainPageHooks() = {};
        melokuSceneLinks() = {};
    }

    MelokuRepository& repo() { return page->repository(); }
    MelokuData& data() { return repo().getData(); }

    // Opens tests/data/<path> as the open command does (the document reader
    // inside the scope that starts the history afresh) and waits for the
    // page built anew with its canvas and strip loaded.
    bool open(const QString& path) {
        if (!waits::nextTurn()) return false;
        if (!page->viewModel().openFile((kanzoraTestData() + QStringLiteral("/")) + path)) return false;
        // The open builds the page on its next turn; that build comes first,
        // so that none is still on its way once the page is ready.
        if (!waits::nextTurn()) return false;
        return rebuilt();
    }
    // Builds the page again (as a part switch does) and waits for its views
    // and the frame that first shows them: what a test does next comes after
    // that frame, as the user's next action does.
    bool rebuilt() {
        page->rebuild();
        return waits::until([&] { return loaded(); }) && waits::nextTurn();
    }
    // Whether the canvas and the strip of the page built last are loaded.
    bool loaded() {
        MelokuData& d = data();
        return d.viewEdit && d.viewEdit->isLoaded() && d.viewScore &&
               d.viewScore->melokuViewScoreDraw &&
               d.viewScore->melokuViewScoreDraw->picture.has_value();
    }

    // Makes the open piece `copies` times as long, with a lyric of the
    // current part at every bar after every other event (as a document read
    // from a file keeps them), and starts the history afresh; the page is
    // not built again.
    void lengthen(int copies) {
        MelokuData& d = data();
        QList<MelokuScorePtr> events, lyrics;
        const qint64 span = copySpan();
        for (int copy = 0; copy < copies; ++copy) {
            for (const MelokuScorePtr& e : d.scoreList) {
                if (e->kind == MelokuScore::kindLyric) continue;
                MelokuNewScorePtr c = e->clone();
                c->position += copy * span;
                events.append(c);
            }
        }
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return std::tuple(a->position, a->ch) < std::tuple(b->position, b->ch);
        });
        for (qint64 bar = 0; bar < copies * span / 32; ++bar) {
            auto lyric = std::make_shared<MelokuScore>();
            lyric->kind = MelokuScore::kindLyric;
            lyric->ch = d.ch;
            lyric->position = bar * 32;
            lyric->kashiList.append(MelokuKashi{QStringLiteral("はな")});
            lyrics.append(lyric);
        }
        writable(d.scoreList) = events + lyrics;
        repo().touchAllScores();
        repo().clearHistory();
        repo().saveHistory();
    }

    // The same, to at least `bars` bars of 32 ticks.
    void lengthenToBars(qint64 bars) {
        const qint64 span = copySpan();
        lengthen(int((bars * 32 + span - 1) / span));
    }
    // The ticks each copy of lengthen() takes: the piece, rounded up to whole
    // groups of four bars.
    qint64 copySpan() {
        qint64 span = 0;
        for (const MelokuScorePtr& e : data().scoreList) span = qMax(span, e->position + e->length);
        return (span / 128 + 1) * 128;
    }
    // Selects the boxes of the current part's events other than lyrics that
    // start in [from, to) (every box built first); whether they can be copied.
    bool selectPartNotes(qint64 from, qint64 to) {
        MelokuViewModelEdit& edits = MelokuViewModelEdit::provide(*page);
        edits.clearSelectedTracker();
        if (MelokuViewEdit* edit = data().viewEdit.data()) edit->buildAllBoxes();
        for (const auto& box : data().trackerList) {
            if (!box || !box->score || box->pieceIndex != 0) continue;
            const MelokuScore& e = *box->score;
            if (e.ch == data().ch && e.kind != MelokuScore::kindLyric && e.position >= from &&
                e.position < to)
                edits.addSelectedTracker(box);
        }
        return edits.isCopyEnabled();
    }

    QWidget* canvas() { return qobject_cast<QGraphicsView*>(page->editCanvasView())->viewport(); }
    // Scrolls the canvas so that `tick` is in view.
    void scrollTo(qint64 tick) {
        QScrollBar* bar = page->horizontalScrollController1();
        bar->setValue(int(qMax<qint64>(0, tick * Def::pxPerTick - 200)));
    }
    // The canvas point of a cell's middle.
    static QPoint cell(qint64 tick, qint64 row) {
        return QPoint(int(tick * Def::pxPerTick + 3),
                      int(row * Def::rowHeight + Def::rowHeight / 2));
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        send(canvas(), type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held);
    }
    static void send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button,
                     Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, held, {});
        QCoreApplication::sendEvent(to, &event);
    }
    static void rightClick(QWidget* to, QPoint at) {
        send(to, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        send(to, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    }
    // A press and release at one point, after a pause long enough that it is
    // never the second of a quick pair.
    void tap(QPoint at) {
        clock.advance(1'000'000);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Whether a note box covers the point.
    bool boxAt(QPoint at) {
        for (MelokuRectTracker* b : data().viewEdit->boxesNear(QRectF(at, QSizeF(1, 1))))
            if (b && b->containsPoint(at)) return true;
        return false;
    }

    // The empty cell of the first sounding row at a tick, if any.
    std::optional<QPoint> emptyCellAt(qint64 tick) {
        const MelokuScale& scale = repo().getScaleData();
        for (qint64 row = 0; row < scale.count; ++row) {
            if (scale.kindList.value(row) != 0 || scale.valueList.value(row) < 0) continue;
            const QPoint at = cell(tick, row);
            if (!boxAt(at)) return at;
        }
        return std::nullopt;
    }

    MelokuViewEditWidget* editView() {
        return qobject_cast<MelokuViewEditWidget*>(page->editCanvasView());
    }
    MelokuViewPositionWidget* ruler() {
        return qobject_cast<MelokuViewPositionWidget*>(page->rulerView());
    }
    // A right-button press and release at a canvas point: marks its column
    // and row and opens the canvas menu there.
    MelokuViewRightMenu* canvasMenuAt(QPoint at) {
        rightClick(canvas(), at);
        MelokuViewEditWidget* view = editView();
        if (!view || !view->menuController || !view->menuController->isOpen()) return nullptr;
        return qobject_cast<MelokuViewRightMenu*>(view->rightMenu.data());
    }
    // A drag along the ruler from one tick to another (the range the ruler's
    // commands act on), then its menu opened at the end of the drag.
    MelokuViewRightMenu* rulerMenuAfterDrag(qint64 from, qint64 to) {
        MelokuViewPositionWidget* r = ruler();
        if (!r) return nullptr;
        QWidget* vp = r->viewport();
        const QPoint a(int(from * Def::pxPerTick), 20);
        const QPoint b(int(to * Def::pxPerTick), 20);
        send(vp, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        send(vp, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
        send(vp, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        send(vp, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        rightClick(vp, b);
        if (!r->menuController || !r->menuController->isOpen()) return nullptr;
        return r->menuController->panel()->findChild<MelokuViewRightMenu*>();
    }
    // Clicks the entry `label` of an open menu when it can be chosen (the
    // tuplet entries after unfolding their submenu) and waits for the page
    // the command lays out again (a command that adds its own boxes instead,
    // `laysOut` false: for its turn of the event loop); otherwise closes the
    // menu and answers false.
    // `beforeClick` runs once the entry is known to be chosen (to answer the
    // dialog it opens).
    bool choose(MelokuViewRightMenu* menu, const QString& label,
                const std::function<void()>& beforeClick = {}, bool laysOut = true) {
        return choose(menu, label, beforeClick, laysOut ? Then::layOut : Then::inPlace);
    }
    // What the page does after a command: it is built again, the views follow
    // it in place, or either (a change of the markers is followed in place
    // unless the sheet changes its length).
    enum class Then { layOut, inPlace, either };
    bool choose(MelokuViewRightMenu* menu, const QString& label,
                const std::function<void()>& beforeClick, Then then) {
        MelokuMenuEntry* e = menu ? menu->entry(label) : nullptr;
        const bool inSubmenu = e && e->parentWidget() != menu;
        if (!e || !e->isEnabled() || (!inSubmenu && !menu->shownLabels().contains(label))) {
            closeMenus();
            return false;
        }
        if (inSubmenu) menu->entry(QStringLiteral("連符の挿入"))->click();
        const int builds = page->buildCount();
        if (beforeClick) beforeClick();
        e->click();
        if (then == Then::inPlace) return waits::nextTurn() && waits::nextTurn() && loaded();
        // A page built again starts on the next turn and loads its views on
        // the turns after it.
        if (then == Then::either)
            return waits::nextTurn() && waits::nextTurn() && waits::until([&] { return loaded(); });
        return waits::until([&] { return page->buildCount() > builds && loaded(); });
    }
    void closeMenus() {
        if (MelokuViewEditWidget* v = editView(); v && v->menuController)
            v->menuController->close();
        if (MelokuViewPositionWidget* r = ruler(); r && r->menuController)
            r->menuController->close();
    }

    MelokuViewScoreDraw* strip() {
        return data().viewScore ? data().viewScore->melokuViewScoreDraw.data() : nullptr;
    }
    // Whether the strip followed the document to where it is now (it knows
    // of no change it has not taken in) and shows what recording the
    // current part afresh and whole shows, operation by operation (the lines
    // the strip has not recorded yet recorded aside: the strip goes on
    // waiting for them).
    bool stripIsFresh() {
        MelokuViewScoreDraw* s = strip();
        if (!s || !s->picture || s->stale()) return false;
        MelokuViewScoreDraw fresh(repo(), s->channel, QPointF(), s->size());
        return fresh._buildPicture(false).ops() == s->wholePictureAside().ops();
    }
    // How many of the strip's lines wait to be recorded.
    qsizetype stripLinesWaiting() {
        MelokuViewScoreDraw* s = strip();
        if (!s || !s->stripPainter()) return 0;
        const auto& lines = s->stripPainter()->stripLines();
        return std::count_if(lines.cbegin(), lines.cend(),
                             [](const auto& line) { return !line.recorded; });
    }

    // Whether the canvas's grid is the one the document and palette give now.
    bool gridIsFresh() {
        const MelokuViewEdit* edit = data().viewEdit.data();
        const MelokuViewEditBackground* grid = edit ? edit->background() : nullptr;
        if (!grid || !grid->picture) return false;
        const qint64 sheet = Def::sheetMaxRow(repo().getScoreLastPos(), false, data().beatList);
        return *grid->picture == MelokuViewEditBackground::buildPicture(repo().getScaleData(),
                                                                        sheet, data().beatList);
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuManualClock clock;
    std::unique_ptr<MyHomePage> page;
};
