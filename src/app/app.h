#pragma once
#include <QtGlobal>

class QWidget;

namespace app {

// Loads the application fonts from the asset folder; a missing font gives a
// console line only.
void loadFonts();

// The application's root view: a container that, on the next turn of the
// event loop, starts the application inside itself (title, theme, main page,
// maximise once the window is ready to show).
QWidget* createRootView(QWidget* parent);

}  // namespace app

extern "C" Q_DECL_EXPORT QWidget* kanzoraCreateRootView(QWidget* parent);
