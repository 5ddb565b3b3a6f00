/*
 * Lays a page over the main window that shows the strips of all parts at once, under a bar of
 * buttons. The constructor makes the bar and the scroll area once; build() then puts a fresh view
 * and scene into that scroll area, and runs again whenever the view model reports a change. The
 * scene adds its strips one event loop turn after it is made. Two entries of the repository's data
 * are shared with the rest of the program, the scroll controller and the current scene: both are
 * set here and given up in the destructor. Playback, settings and the song dialog are reached
 * through the main page's hooks, which are tested before they are called.
 */
#include "view/strip/meloku_view_all.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "model/def/def_canvas.h"
#include "model/repository/meloku_repository.h"
#include "view/common/meloku_view_icons.h"
#include "view/common/meloku_view_style.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"
#include "view/strip/meloku_view_strip.h"

namespace {
const QColor kIconColor(0x00, 0x3D, 0x73);
}

// ---- the scene -------------------------------------------------------------------------------

MelokuViewAllGame::MelokuViewAllGame(MelokuRepository& repository, const QSizeF& viewport,
                                     QObject* parent)
    : MelokuPlayLineScene(kPlayLinePriority, parent), repository(repository), viewport_(viewport) {
    setSceneRect(QRectF(QPointF(0, 0), viewport));
}

void MelokuViewAllGame::onLoad() {
    // The scene is the timer's context object, so a scene replaced by another build() before the
    // turn comes never runs this. The parts are counted when it runs, not when onLoad() is called.
    // A second call would add a second set of strips.
    QTimer::singleShot(0, this, [this] {
        const int parts = int(repository.getData().chList.size());
        for (int i = 0; i < parts; ++i) {
            auto* draw = new MelokuViewScoreDraw(repository, i, QPointF(0, kStripHeight * i),
                                                 QSizeF(viewport_.width(), kStripHeight));
            scoreDraws.append(draw);
            addItem(draw);
            draw->onLoad();
        }
    });
}

// ---- the page --------------------------------------------------------------------------------

QSize MelokuViewAll::sceneSize(qint64 lastPos, int parts) {
    const qint64 sheet = MyHomePage::sheetLength(lastPos);
    // The product is capped while still 64 bits wide, because build() makes a widget of this size
    // and Qt allows none beyond QWIDGETSIZE_MAX; a longer piece is cut off at that width. Three
    // parts give a height of 3 × 200 + 18 = 618, no parts give 18.
    return QSize(int(qMin<qint64>(sheet * Def::pxPerTick, QWIDGETSIZE_MAX)),
                 parts * MelokuViewAllGame::kStripHeight + 18);
}

MelokuViewAll::MelokuViewAll(MyHomePage& page)
    : QWidget(&page), page_(&page), repository_(page.repository()) {
    setObjectName(QStringLiteral("melokuViewAll"));
    // close() therefore ends in the destructor, which hands the scroll controller back; hiding the
    // page would not.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("melokuViewAllBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    back_ = melokuBackButton(bar);
    connect(back_, &QToolButton::clicked, this, &QWidget::close);
    barLayout->addWidget(back_);
    barLayout->addStretch(1);
    title_ = new QLabel(bar);
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    title_->setFont(titleFont);
    barLayout->addWidget(title_);
    barLayout->addSpacing(30);
    play_ = new QToolButton(bar);
    play_->setAutoRaise(true);
    play_->setIconSize(QSize(28, 28));
    play_->setToolTip(QStringLiteral("再生／停止"));
    connect(play_, &QToolButton::clicked, this, &MelokuViewAll::playStop);
    barLayout->addWidget(play_);
    barLayout->addStretch(1);

    struct Command {
        const char* tooltip;
        MelokuIcon icon;
        std::function<void()> action;
    };
    const QList<Command> commands = {
        {"楽曲情報の設定", MelokuIcon::musicLibrary, [this] { musicInfoDialog(); }},
        // The full score lists the main window's document buttons; starting
        // a new document or undoing is left to the main window itself.
        {"新規作成", MelokuIcon::openFile, [] {}},
        {"既存のファイルを開く", MelokuIcon::openFolder,
         [this] {
             if (page_) page_->viewModel().fileOpen();
         }},
        {"上書き保存", MelokuIcon::save,
         [this] {
             if (page_) page_->viewModel().fileSave(true);
         }},
        {"名前を付けて保存", MelokuIcon::saveAs,
         [this] {
             if (page_) page_->viewModel().fileSave(false);
         }},
        {"元に戻す", MelokuIcon::undo, [] {}},
        {"設定", MelokuIcon::settings,
         [this] {
             MainPageHooks& hooks = mainPageHooks();
             if (page_ && hooks.settingPage) hooks.settingPage(*page_);
         }},
    };
    for (const Command& c : commands) {
        auto* button = new QToolButton(bar);
        button->setAutoRaise(true);
        button->setIcon(melokuIcon(c.icon, kIconColor));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(QString::fromUtf8(c.tooltip));
        // The connection keeps its own copy of the action, so the local list may go when the
        // constructor returns.
        connect(button, &QToolButton::clicked, this, c.action);
        barLayout->addWidget(button);
        commands_.append(button);
    }
    layout->addWidget(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("melokuViewAllScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll area must leave the view at the fixed size build() gives it; that size is what
    // sets the range of both bars.
    scroll_->setWidgetResizable(false);
    layout->addWidget(scroll_, 1);
    scroll_->viewport()->installEventFilter(this);
    // The page holds the keys while it is open, so that Escape leaves it.
    setFocusPolicy(Qt::StrongFocus);

    // Playback starts at and follows this page while it is open.
    MelokuData& data = repository_.getData();
    // Saved before it is overwritten, since the destructor puts it back. The guarded pointer turns
    // null if the earlier controller is destroyed in the meantime.
    previousScrollController = data.scrollController;
    data.scrollController = scroll_->horizontalScrollBar();

    connect(&playingNotifier, &MelokuBoolNotifier::valueChanged, this,
            &MelokuViewAll::updatePlayButton);
    connect(&page.preparingNotifier(), &MelokuBoolNotifier::valueChanged, this,
            &MelokuViewAll::updatePlayButton);
    connect(&page.viewModel(), &MyHomePageViewModel::changed, this, &MelokuViewAll::build);
    page.installEventFilter(this);
    setGeometry(page.rect());
    build();
}

MelokuViewAll::~MelokuViewAll() {
    MelokuData& data = repository_.getData();
    // Playback follows the edit canvas again, and no longer moves the line of
    // a scene that nobody sees.
    data.scrollController = previousScrollController;
    // Child widgets are destroyed only after this body, so the scene still exists here. The entry
    // is cleared only while it names this page's scene; one set by another page stays.
    if (data.viewAllGame == game) data.viewAllGame.clear();
}

QScrollBar* MelokuViewAll::horizontalController() const {
    return scroll_->horizontalScrollBar();
}

QScrollBar* MelokuViewAll::verticalController() const {
    return scroll_->verticalScrollBar();
}

void MelokuViewAll::build() {
    MelokuData& data = repository_.getData();
    const QSize size = sceneSize(repository_.getScoreLastPos(), int(data.chList.size()));
    // Both positions are read before the old view is taken out, because the bars' ranges change
    // with the widget.
    const int h = horizontalController()->value();
    const int v = verticalController()->value();

    auto* view = new QGraphicsView;
    view->setObjectName(QStringLiteral("melokuViewAllScene"));
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setInteractive(false);
    view->setFocusPolicy(Qt::NoFocus);
    view->setFixedSize(size);
    // The view owns the scene, and the scroll area takes over the view in setWidget(), so deleting
    // the view later frees both.
    game = new MelokuViewAllGame(repository_, QSizeF(size), view);
    data.viewAllGame = game;
    view->setScene(game);
    view->setSceneRect(game->sceneRect());
    // The old scene goes with its view.
    delete scroll_->takeWidget();
    scroll_->setWidget(view);
    view_ = view;
    game->onLoad();
    // The range already fits the new view although its strips are still to come, so the position
    // can be restored at once. If the piece became shorter the bar clamps the value: 5000 becomes
    // 3000 when the new maximum is 3000.
    horizontalController()->setValue(h);
    verticalController()->setValue(v);

    title_->setText(data.title.isEmpty() ? QStringLiteral("無題") : data.title);
    playingNotifier.setValue(data.playing);
    // Called directly so that the first build sets an icon without relying on a change signal.
    updatePlayButton();
}

void MelokuViewAll::updatePlayButton() {
    const bool preparing = page_ && page_->preparingNotifier().value();
    play_->setIcon(melokuIcon(playButtonIcon(playingNotifier.value(), preparing), kIconColor));
}

void MelokuViewAll::playStop() {
    MainPageHooks& hooks = mainPageHooks();
    // Tested before the toggle, so the button does not flip when there is nothing to start or stop
    // playback.
    if (!page_ || !hooks.audioPlay) return;
    // The hook receives the notifier already holding the wanted state: pressed while stopped, it
    // goes from false to true first.
    playingNotifier.toggle();
    hooks.audioPlay(*page_, playingNotifier, scoreInfoNotifier_);
}

void MelokuViewAll::musicInfoDialog() {
    MainPageHooks& hooks = mainPageHooks();
    if (!page_ || !hooks.musicInfoPage) return;
    // The page may be deleted while the hook runs, for instance if it shows a dialog with its own
    // event loop. After the call no member may be touched until this pointer has been checked.
    QPointer<MelokuViewAll> self(this);
    hooks.musicInfoPage(*page_);
    if (!self) return;
    MyHomePageViewModel::applyWindowTitle(repository_.getData().title);
    build();
}

bool MelokuViewAll::eventFilter(QObject* watched, QEvent* event) {
    // The page covers the main window whatever its size.
    if (watched == page_ && event->type() == QEvent::Resize && page_) setGeometry(page_->rect());
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        // Shift turns the wheel sideways, as on the edit canvas: the turn
        // goes to the horizontal bar, which a wheel moves along.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A turn that already has a sideways part is left to the scroll area. With Shift held, a
        // delta of (0, -120) is sent on unchanged to the horizontal bar and moves it to the right.
        if ((wheel->modifiers() & Qt::ShiftModifier) && wheel->angleDelta().x() == 0) {
            QWheelEvent along(wheel->position(), wheel->globalPosition(), wheel->pixelDelta(),
                              wheel->angleDelta(), wheel->buttons(),
                              wheel->modifiers() & ~Qt::ShiftModifier, wheel->phase(),
                              wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(horizontalController(), &along);
            // Stops the scroll area from also scrolling vertically for the same turn.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MelokuViewAll::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    // The base class ignores the key, so it travels on to the main page, the parent widget. Escape
    // with a modifier takes this way too.
    QWidget::keyPressEvent(event);
}

void MelokuViewAll::closeEvent(QCloseEvent* event) {
    // The keys go back to the main page below.
    QWidget* keys = window()->focusWidget();
    // Read before the page is hidden, since hiding moves the focus. A button of the bar counts as
    // well; if the focus is elsewhere in the window, it stays there.
    const bool hadKeys = keys && (keys == this || isAncestorOf(keys));
    QWidget::closeEvent(event);
    if (hadKeys && page_) page_->setFocus(Qt::OtherFocusReason);
}

// ---- registration ----------------------------------------------------------------------------

void registerMelokuViewAll() {
    mainPageHooks().fullScorePage = [](MyHomePage& page) {
        // No pointer is kept: the main page owns the new page as its child, and closing deletes
        // it. A child made after its parent is on screen stays hidden until show(), and it needs
        // the focus for Escape to reach it.
        auto* all = new MelokuViewAll(page);
        all->show();
        all->raise();
        all->setFocus(Qt::OtherFocusReason);
    };
}
