#pragma once
#include <QWidget>

// The main page: everything inside the window's frame.
class MyHomePage : public QWidget {
    Q_OBJECT
public:
    explicit MyHomePage(QWidget* parent = nullptr);

private:
    void onCloseRequest();
};

// Creates the main page as the application's content.
QWidget* createMainPage(QWidget* parent);
