#pragma once
#include <QMainWindow>

// The program's one window. It keeps its own frame while the application's
// root view becomes its content.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    // Loads the application library and installs its root view; false when
    // the library could not be loaded.
    bool setUp();
};
