#include "main_window.h"

#include <QLibrary>
#include <QtDebug>

#include "platform/platform.h"
#include "register_plugins.h"

namespace {
using CreateRootView = QWidget* (*)(QWidget* parent);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    resize(1280, 800);
}

bool MainWindow::setUp() {
    // The application library is loaded at run time: the host links none of
    // its code.
    static QLibrary library(QStringLiteral(KANZORA_APP_LIBRARY));
    if (!library.load()) {
        qWarning() << "cannot load the application library:" << library.errorString();
        return false;
    }
    auto create = reinterpret_cast<CreateRootView>(library.resolve("kanzoraCreateRootView"));
    if (!create) {
        qWarning() << "the application library has no entry point";
        return false;
    }
    QWidget* root = create(this);
    const QRect frame = geometry();
    setCentralWidget(root);
    setGeometry(frame);
    // The root view starts the application on the next turn of the event
    // loop, so the services are in place before it asks for them.
    RegisterGeneratedPlugins(platform::Registry::instance(), this);
    return true;
}
