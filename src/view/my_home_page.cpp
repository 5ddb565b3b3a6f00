/*
 * Gives the window its starting title and holds back its closing, so that a close request runs the
 * page's handler, which lifts the hold before it closes the window.
 */
#include "view/my_home_page.h"

#include "platform/platform.h"

MyHomePage::MyHomePage(QWidget* parent) : QWidget(parent) {
    auto* wm = platform::Registry::instance().windowManager();
    if (wm) {
        wm->setTitle(QStringLiteral("無題 - Kanzora"));
        wm->addCloseRequestListener([this] { onCloseRequest(); });
        wm->setPreventClose(true);
    }
}

void MyHomePage::onCloseRequest() {
    auto* wm = platform::Registry::instance().windowManager();
    if (!wm) return;
    wm->setPreventClose(false);
    wm->close();
}

QWidget* createMainPage(QWidget* parent) { return new MyHomePage(parent); }
