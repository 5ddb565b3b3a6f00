#pragma once
// What the main-page benchmarks share: the page with every view the program
// registers at start-up.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QObject>
#include <chrono>

#include "model/document/meloku_data.h"
#include "support/fake_platform.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_position.h"
#include "view/canvas/meloku_viewmodel_edit_ops.h"
#include "view/common/meloku_clock.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/panels/meloku_view_edit_scoreinfo.h"
#include "view/panels/meloku_view_inst_widget.h"
#include "view/panels/meloku_view_scale.h"
#include "view/sound/meloku_midi_play.h"
#include "view/strip/meloku_view_all.h"
#include "view/strip/meloku_view_strip.h"

namespace benchdocs {

// Registers the views of the main page as the program does when it starts.
inline void registerMainPage() {
    mainPageHooks() = {};
    registerMelokuViewEdit();
    registerMelokuViewPosition();
    registerMelokuViewScore();
    registerMelokuViewAll();
    registerMelokuViewScale();
    registerMelokuViewInstWidget();
    registerMelokuEditShortcuts();
    registerMelokuViewEditScoreInfo();
    registerMelokuMidiPlay();
}

// Whether the page's canvas has loaded its boxes and the strip has recorded
// its drawing.
inline bool pageLoaded(const MelokuData& d) {
    return d.viewEdit && d.viewEdit->isLoaded() && d.viewScore &&
           d.viewScore->melokuViewScoreDraw && d.viewScore->melokuViewScoreDraw->picture;
}

// Runs the event loop until `done` holds or `limit` passes (false then). As
// the program's event loop does, what was let go with deleteLater (a removed
// note's box, a replaced scene) goes, rather than piling up over the rounds.
template <typename F>
bool runUntil(F&& done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A few turns of the event loop, deferred deletions included.
inline void settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Counts the paints of whatever widgets the page shows as its canvas and
// strip now: a part switch or an undo builds them anew.
class PagePaints : public QObject {
  public:
    explicit PagePaints(MyHomePage& page) : page_(page) { qApp->installEventFilter(this); }
    ~PagePaints() override { qApp->removeEventFilter(this); }
    int canvas = 0;
    int strip = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (watched == viewportOf(page_.editCanvasView())) ++canvas;
        if (watched == viewportOf(page_.scoreStripView())) ++strip;
        return false;
    }

  private:
    static QObject* viewportOf(QWidget* view) {
        auto* graphics = qobject_cast<QGraphicsView*>(view);
        return graphics ? graphics->viewport() : nullptr;
    }
    MyHomePage& page_;
};

// The main page on the fake platform and the manual clock, shown at full HD
// and built once: what a benchmark of the whole page starts from. The views
// and the sound engine are registered before the page is made, as the
// program does.
struct ShownPage {
    ShownPage() {
        page.resize(1920, 1080);
        page.show();
        runUntil([&] { return page.buildCount() > 0; });
    }
    struct Registered {
        Registered() { registerMainPage(); }
    } registered;
    fake::Platform platform;
    MelokuManualClock clock;
    MyHomePage page;
};

}  // namespace benchdocs
