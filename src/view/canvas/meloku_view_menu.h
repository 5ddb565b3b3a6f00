#pragma once
// MelokuViewRightMenu: the right-click menu of the edit canvas and of the
// ruler. It gathers the clipboard commands, the insertion and deletion of
// time, the tuning, time-signature and tempo markers, the repeats and the
// tuplets. Each owner makes one and shows it in its floating menu panel;
// whenever it shows, every entry whose edit is not possible now is
// disabled. The menu edits nothing itself: each entry calls an edit of the
// edit view model or opens a marker dialog, and every action tests its
// condition again before it acts.
//
// Choosing an entry closes the panel; the action runs on the next turn of
// the event loop, so a dialog or question it opens is not covered by the
// menu. Every action but the clipboard ones records an undo snapshot
// afterwards (also when a dialog was cancelled or a question declined) and
// lets the owner lay the page out again.

#include <QAbstractButton>
#include <QPointer>
#include <functional>

#include "model/repository/dialog_edit_type.h"

class MelokuViewModelEdit;
class QVBoxLayout;

// One entry: its label, a key hint beside it (shown only; the keys belong
// to the main window) and, for a submenu, a mark that it unfolds.
class MelokuMenuEntry : public QAbstractButton {
    Q_OBJECT
  public:
    MelokuMenuEntry(const QString& label, const QString& hint, QWidget* parent);
    QString hint() const { return hint_; }
    bool isSubmenu = false;
    bool unfolded = false;
    int indent = 0;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString hint_;
};

class MelokuViewRightMenu : public QWidget {
    Q_OBJECT
  public:
    // Finds the edit view model of the owner's page each time it is needed.
    using ViewModelSource = std::function<MelokuViewModelEdit*()>;

    MelokuViewRightMenu(std::function<void()> onChanged, QWidget* owner, ViewModelSource source);

    // Given by the owner: lays the main page out again.
    std::function<void()> onChanged;
    MelokuViewModelEdit* viewModel() const;

    // Recomputes which entries can be chosen and folds the submenu.
    void refresh();
    // The entry with this label (also inside the submenu); null when none.
    MelokuMenuEntry* entry(const QString& label) const;
    // The labels of the entries shown now, top to bottom; "-" for a separator.
    QStringList shownLabels() const;

    // ---- actions (each tests its condition again first)
    void deleteTuning();
    void deleteBeat();
    void deleteTempo();
    void addRepeat(qint64 mark);
    void deleteRepeat();
    void addTuplets(qint64 pieces);
    void editTime(DialogEditType mode);
    void tuningDialog(DialogEditType mode);
    void beatDialog(DialogEditType mode);
    void tempoDialog(DialogEditType mode);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct Item {
        MelokuMenuEntry* entry;
        std::function<bool(const MelokuViewModelEdit&)> enabled;
    };
    MelokuMenuEntry* add(QVBoxLayout* layout, const QString& label, const QString& hint,
                         std::function<bool(const MelokuViewModelEdit&)> enabled,
                         std::function<void()> action);
    void separator();
    void toggleSubmenu();
    void closePanel();
    void fitPanel();
    QWidget* dialogParent() const;
    // What the views do after a command.
    enum class After {
        layOut,   // the page is built again (a change of the palette)
        markers,  // they follow a change of the time signatures, tempos or repeats
        nothing,  // the edit added its own boxes to the canvas
    };
    // Runs a plain command: the edit, a snapshot, then what `after` says.
    void plain(bool (MelokuViewModelEdit::*test)() const, std::function<void()> edit, After after);
    // The views follow a change of the markers in place, or else the page
    // is built again.
    void followMarkers(const QPointer<MelokuViewModelEdit>& vm,
                       const std::function<void()>& changed) const;

    QPointer<QWidget> owner_;
    ViewModelSource viewModelSource_;
    QVBoxLayout* layout_;
    QList<Item> items_;
    QList<QWidget*> order_;  // entries and separators, top to bottom
    MelokuMenuEntry* repeatPlain_ = nullptr;
    MelokuMenuEntry* repeatTriangle_ = nullptr;
    MelokuMenuEntry* repeatCircle_ = nullptr;
    MelokuMenuEntry* tuplets_ = nullptr;
    QWidget* tupletBox_ = nullptr;
};

// Lets the edit canvas and the ruler build this menu as their right-click
// menu, over the edit view model of the page they are shown in.
void registerMelokuViewRightMenu();
