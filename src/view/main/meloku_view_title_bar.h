#pragma once
// The title bar of the main window: the drawer's menu button at the start,
// the title row in the middle (song title, part list, part arrows, play/stop)
// and the command buttons at the end. It only shows what the page gives it
// and reports what the user does.

#include <QWidget>

class QComboBox;
class QLabel;
class QToolButton;

class MelokuViewTitleBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPartListWidth = 250;

    enum Command { musicInfo, newDocument, open, save, saveAs, undo, settings, commandCount };

    explicit MelokuViewTitleBar(QWidget* parent = nullptr);

    // Fills the row from the document; emits nothing.
    void showDocument(const QString& songTitle, const QStringList& partNames, int currentPart,
                      bool playing);

    QToolButton* menuButton() const { return menu_; }
    QLabel* titleLabel() const { return title_; }
    QComboBox* partList() const { return parts_; }
    QToolButton* downButton() const { return down_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* playButton() const { return play_; }
    QToolButton* commandButton(Command c) const { return commands_[c]; }

    // The least width that shows every control whole: the title down to its
    // first characters and the part list at its narrowest.
    QSize minimumSizeHint() const override;

  signals:
    void menuRequested();
    void partChosen(const QString& name);
    void nextPartRequested();
    void previousPartRequested();
    void playStopRequested();
    void commandRequested(int command);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();
    int titleMinWidth() const;
    // The gaps and buttons of the title row, without the title and the list.
    int fixedRowWidth() const;

    QToolButton* menu_;
    QWidget* row_;
    QLabel* title_;
    QComboBox* parts_;
    QToolButton* down_;
    QToolButton* up_;
    QToolButton* play_;
    QWidget* actions_;
    QToolButton* commands_[commandCount];
    QString fullTitle_;  // the title label may show it cut short
};
