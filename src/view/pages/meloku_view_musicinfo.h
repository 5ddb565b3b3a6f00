#pragma once
// The song information screen: title, author, full song text and comment of
// the open document. "OK" stores all four and records one undo snapshot;
// "キャンセル" and the back arrow write nothing.

#include <QWidget>

class MelokuRepository;
class MelokuFullPage;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class MelokuViewMusicInfo : public QWidget {
    Q_OBJECT
  public:
    explicit MelokuViewMusicInfo(MelokuRepository& repository, QWidget* parent = nullptr);

    QLineEdit* titleField() const { return title_; }
    QLineEdit* authorField() const { return author_; }
    QPlainTextEdit* songField() const { return song_; }
    QPlainTextEdit* commentField() const { return comment_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

  signals:
    void done();

  private:
    void store();

    MelokuRepository& repository_;
    QLineEdit* title_ = nullptr;
    QLineEdit* author_ = nullptr;
    QPlainTextEdit* song_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Fills the song information hook of the main page.
void registerMelokuViewMusicInfo();
