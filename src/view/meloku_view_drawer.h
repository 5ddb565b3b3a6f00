#pragma once
// The drawer menu of the main window: every command of the program, under
// plain section headings, sliding in over the page from the left. The page
// decides what each entry does; the drawer only reports the entry's number.

#include <QList>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

class MelokuViewDrawer : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPanelWidth = 304;
    static constexpr int kEntryCount = 17;

    // Covers `page` while open; hidden at first.
    explicit MelokuViewDrawer(QWidget* page);

    void openDrawer();
    void closeDrawer();
    bool isOpen() const { return !isHidden(); }

    // The selectable entry of that number (0 to 16), or null.
    QAbstractButton* entry(int number) const;
    // The label texts of the section headings, top to bottom.
    QStringList headings() const;

  signals:
    void entryChosen(int number);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* panel_;
    QList<QAbstractButton*> entries_;
    QStringList headings_;
};
