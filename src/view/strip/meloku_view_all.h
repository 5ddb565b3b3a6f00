#pragma once
// The full score: a page over the main window that stacks one notation strip
// per part, 200 px each, scrolls in both directions and carries the play line
// across every part. While it is open, playback starts at and follows its
// horizontal scrolling; closing it gives the edit canvas back to playback.

#include <QList>
#include <QPointer>
#include <QWidget>

#include "model/services/meloku_bool_notifier.h"
#include "view/canvas/meloku_view_play_line.h"

class MelokuRepository;
class MelokuViewScoreDraw;
class MyHomePage;
class QGraphicsView;
class QLabel;
class QScrollArea;
class QScrollBar;
class QToolButton;

// The scene of the full score: every part's strip at y = 200 × part.
class MelokuViewAllGame : public MelokuPlayLineScene {
    Q_OBJECT
  public:
    static constexpr qreal kPlayLinePriority = 3;
    static constexpr int kStripHeight = 200;

    MelokuViewAllGame(MelokuRepository& repository, const QSizeF& viewport,
                      QObject* parent = nullptr);

    MelokuRepository& repository;
    QList<QPointer<MelokuViewScoreDraw>> scoreDraws;

    // Yields once to the event loop, then adds and records one drawing per part.
    void onLoad();

  private:
    QSizeF viewport_;
};

class MelokuViewAll : public QWidget {
    Q_OBJECT
  public:
    // Covers `page`, registers its horizontal scrolling for playback and
    // builds itself; closing it (its back button) deletes it.
    explicit MelokuViewAll(MyHomePage& page);
    ~MelokuViewAll() override;

    // Size of the scene for a last position and a number of parts.
    static QSize sceneSize(qint64 lastPos, int parts);

    void build();
    void musicInfoDialog();

    MelokuBoolNotifier playingNotifier;
    QPointer<MelokuViewAllGame> game;
    QScrollBar* horizontalController() const;
    QScrollBar* verticalController() const;
    QPointer<QObject> previousScrollController;

    QLabel* titleLabel() const { return title_; }
    QToolButton* playButton() const { return play_; }
    QToolButton* backButton() const { return back_; }
    // The seven buttons of the bar, in order.
    const QList<QToolButton*>& commandButtons() const { return commands_; }
    QGraphicsView* sceneView() const { return view_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape leaves the page as its back arrow does.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void updatePlayButton();
    void playStop();

    QPointer<MyHomePage> page_;
    MelokuRepository& repository_;
    // The full score has no score-info panel of its own; playback from here
    // leaves the main window's panel as it is.
    MelokuBoolNotifier scoreInfoNotifier_;
    QLabel* title_ = nullptr;
    QToolButton* play_ = nullptr;
    QToolButton* back_ = nullptr;
    QList<QToolButton*> commands_;
    QScrollArea* scroll_ = nullptr;
    QGraphicsView* view_ = nullptr;
};

// Plugs the full score into the main page's drawer entry.
void registerMelokuViewAll();
