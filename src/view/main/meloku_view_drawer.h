#pragma once
// The drawer menu of the main window: every command of the program, under
// plain section headings, sliding in over the page from the left. The page
// decides what each entry does; the drawer only reports which was chosen.

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

// The drawer's entries, top to bottom; the value is the entry's place.
enum class DrawerEntry {
    newDocument,
    openFile,
    save,
    saveAs,
    cleanCopy,
    midiOpen,
    midiSave,
    musicXmlOpen,
    musicXmlSave,
    musicInfo,
    settings,
    partAdd,
    partDelete,
    docChange,
    keyChange,
    fullScore,
    undo,
};

class MelokuViewDrawer : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPanelWidth = 304;
    static constexpr int kEntryCount = int(DrawerEntry::undo) + 1;

    // Covers `page` while open; hidden at first.
    explicit MelokuViewDrawer(QWidget* page);

    void openDrawer();
    void closeDrawer();
    bool isOpen() const { return !isHidden(); }

    // The selectable button of that entry, or null for a value that names
    // none.
    QAbstractButton* entry(DrawerEntry which) const;
    // The label texts of the section headings, top to bottom.
    QStringList headings() const;

  signals:
    void entryChosen(DrawerEntry which);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* panel_;
    // Where the keys were before the drawer took them.
    QPointer<QWidget> keysBefore_;
    QList<QAbstractButton*> entries_;
    QStringList headings_;
};
