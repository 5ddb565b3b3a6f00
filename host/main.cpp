#include <QApplication>

#include "main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    MainWindow window;
    if (!window.setUp()) return 1;
    window.show();
    return app.exec();
}
