#pragma once
// MelokuViewEditScoreInfo: the score-info panel that floats over the
// top-right corner of the edit canvas while exactly one note box is
// selected. It shows the details of that box (fingering, technique, string
// and marks of its note record, the settings of a tie, the text of a comment
// or lyric) and edits them in place: no OK, no cancel; every control writes
// the record at once, repaints the notation strip and records an undo
// snapshot.
//
// The main page builds it afresh for every selection and at every rebuild,
// so it starts from the document each time. Between builds it keeps the
// event it found and writes to that very event, as long as the document
// still holds it.

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

#include "model/document/meloku_score.h"

class MelokuBoolNotifier;
class MelokuData;
class MelokuRepository;
class QLineEdit;
class ScoreInfoEdit;

class MelokuViewEditScoreInfo : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 250;
    // The part of the window height that the panel leaves free.
    static constexpr int kHeightMargin = 345;
    static constexpr int kTop = 10;
    static constexpr int kRight = 25;

    // What the panel shows between its title and "閉じる".
    enum class Content {
        none,
        comment,  // "コメント"
        lyric,    // "歌詞"
        wind,
        koto,
        taishou,
        narimono,
        shamisen,
        sanshin,
        biwa,
        tie,
    };

    // `visible` is the page's flag; the panel only ever sets it false.
    MelokuViewEditScoreInfo(MelokuRepository& repository, MelokuBoolNotifier& visible,
                            QSize windowSize, QWidget* parent = nullptr);
    ~MelokuViewEditScoreInfo() override;

    // Fills the panel from the selection: empty and of zero size unless
    // exactly one box is selected.
    void build();
    bool isEmptyPanel() const { return empty_; }

    // Keeps the panel over the top-right corner of `area` (the canvas area,
    // in the same window), following its moves and resizes; its height
    // follows the height of the widget it is placed in.
    void placeOver(QWidget* area);

    // The content for an event kind and a panel instrument kind (the
    // current part's kind; a lyrics-pitch part's notation instrument).
    static Content contentFor(qint64 eventKind, qint64 panelKind);

    // The edit the controls go through (null for an empty panel).
    ScoreInfoEdit* edit() const { return edit_.get(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildContent(Content content, qint64 panelKind, qint64 style);
    QWidget* textContent(const QString& label, bool lyric);
    void place();

    MelokuRepository& repository_;
    QPointer<MelokuBoolNotifier> visible_;
    QSize windowSize_;
    QPointer<QWidget> area_;
    std::shared_ptr<ScoreInfoEdit> edit_;
    // A lyric's text field: it takes the keys when the panel shows, so the
    // syllable can be typed at once.
    QPointer<QLineEdit> lyricField_;
    bool empty_ = true;
};

// Makes the main page show this panel while its score-info flag is set.
void registerMelokuViewEditScoreInfo();
