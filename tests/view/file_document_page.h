#pragma once
// The main page on the fake platform with a document opened from a file
// through the program's own reader, driven the way the user drives it:
// pointer events on the edit canvas, the strip brought up to date on the
// next turn of the event loop.

#include <gtest/gtest.h>

#include <QFile>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QScrollBar>
#include <memory>

#include "kanzora_test_paths.h"
#include "model/def_canvas.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "model/notice_service.h"
#include "support/fake_platform.h"
#include "support/waits.h"
#include "view/meloku_clock.h"
#include "view/meloku_rect_tracker.h"
#include "view/meloku_view_edit.h"
#include "view/meloku_view_main_hooks.h"
#include "view/meloku_view_scene_links.h"
#include "view/my_home_page.h"
#include "view/score/meloku_view_score.h"

class FileDocumentPage {
  public:
    FileDocumentPage() {
        mainPageHooks() = {};
        melokuSceneLinks() = {};
        registerMelokuViewEdit();
        registerMelokuViewScore();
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

    // Opens tests/data/<path> through the document reader and waits for the
    // page built anew with its canvas and strip loaded.
    bool open(const QString& path) {
        QFile file(QStringLiteral(KANZORA_TEST_DATA "/") + path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        if (!waits::nextTurn()) return false;
        if (!repo().dataOpen(QString::fromUtf8(file.readAll()))) return false;
        return rebuilt();
    }
    // Builds the page again (as a part switch does) and waits for its views.
    bool rebuilt() {
        page->rebuild();
        return waits::until([&] {
            MelokuData& d = data();
            return d.viewEdit && d.viewEdit->isLoaded() && d.viewScore &&
                   d.viewScore->melokuViewScoreDraw &&
                   d.viewScore->melokuViewScoreDraw->picture.has_value();
        });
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
        QMouseEvent event(type, QPointF(at), canvas()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
        QCoreApplication::sendEvent(canvas(), &event);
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

    MelokuViewScoreDraw* strip() {
        return data().viewScore ? data().viewScore->melokuViewScoreDraw.data() : nullptr;
    }
    // Whether the strip shows what recording the current part afresh shows,
    // operation by operation.
    bool stripIsFresh() {
        MelokuViewScoreDraw* s = strip();
        if (!s || !s->picture) return false;
        MelokuViewScoreDraw fresh(repo(), s->channel, QPointF(), s->size());
        return fresh._buildPicture().ops() == s->picture->ops();
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuManualClock clock;
    std::unique_ptr<MyHomePage> page;
};
