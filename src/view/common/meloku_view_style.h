#pragma once
// The look every screen shares. A button's look follows what it does on its
// screen, so the same kind of button looks the same on every page and dialog;
// each look shows plainly when the button is disabled.

#include <QList>
#include <QSize>
#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class QWidget;

enum class MelokuButtonRole {
    // The step the screen leads to: rounded, filled blue ("次へ", "完了", a
    // page's "OK").
    primary,
    // Everything else a page offers as a button: rounded, light blue (a
    // page's "キャンセル", the wizard's instrument buttons, the settings).
    secondary,
};

// The style sheet of `role` for a button `height` px high (fully rounded ends).
QString melokuButtonStyleSheet(MelokuButtonRole role, int height);

// Gives `button` the look of `role` and its size. A width of 0 leaves the
// width to the text, with room on both sides.
void melokuStyleButton(QPushButton* button, MelokuButtonRole role, QSize size);

// The two equal framed buttons under a dialog's rows ("キャンセル", "OK").
void melokuStyleDialogButton(QPushButton* button);
// Those two buttons styled and set side by side at the right of a row, 12 px apart.
QHBoxLayout* melokuDialogButtonRow(QPushButton* left, QPushButton* right);
// The same for any number of buttons, left to right.
QHBoxLayout* melokuDialogButtonRow(const QList<QPushButton*>& buttons);
// Makes a dialog's "キャンセル" and "OK", in this order, and sets them in their
// row at the foot of `layout`; Enter presses "OK". The caller connects them.
void melokuAddCancelOk(QWidget* dialog, QBoxLayout* layout, QPushButton*& cancel, QPushButton*& ok);

// The first field of a page or a dialog: the first widget inside `root`
// that takes the focus by Tab (enabled, not hidden), in tab order, which is
// the order the rows were made in. The walk starts after `from` (default
// `root`), so a dialog that made its buttons before its rows can start after
// its last button. Null when there is none.
QWidget* melokuFirstField(QWidget* root, QWidget* from = nullptr);
// Gives the focus to the first row's control of a dialog that made its two
// buttons before its rows (they come first in tab order), or to "OK" when
// the rows hold no control.
void melokuFocusFirstRow(QWidget* dialog, QPushButton* cancel, QPushButton* ok);
inline constexpr int kMelokuDialogButtonWidth = 120;

// The back arrow of a page's title bar: the toolkit's green round arrow.
QToolButton* melokuBackButton(QWidget* parent);

// Scroll bars whose handle stands out from its groove.
QString melokuScrollBarStyleSheet();

// Style, colours, font and scroll bars of the whole application.
void melokuApplyTheme();
