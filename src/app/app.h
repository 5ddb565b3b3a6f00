#pragma once
#include <QtGlobal>

class QString;
class QWidget;

namespace app {

// Loads the application fonts from the asset folder; a missing font gives a
// console line only.
void loadFonts();

// Installs Qt's own Japanese texts (qtbase_ja) from `folder`, so the standard
// dialogs, buttons and text-field menus speak the program's language. A
// missing file gives a console line only. True when the texts are installed.
bool installQtTranslations(const QString& folder);

// The application's root view: a container that, on the next turn of the
// event loop, starts the application inside itself (title, theme, main page,
// maximise once the window is ready to show).
QWidget* createRootView(QWidget* parent);

}  // namespace app

extern "C" Q_DECL_EXPORT QWidget* kanzoraCreateRootView(QWidget* parent);
