#include <QApplication>

#include "main_window.h"
#include "platform/platform.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    int result = 1;
    {
        MainWindow window;
        if (window.setUp()) {
            window.show();
            result = app.exec();
        }
    }
    // The registered services hold Qt objects (the audio player among them);
    // they must go while the application still exists, not with the
    // registry's static storage after it.
    platform::Registry::instance().clear();
    return result;
}
