#include "view/main/my_home_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

#include "kanzora_paths.h"
#include "model/def/def.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "platform/platform.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/common/meloku_timer.h"
#include "view/common/meloku_view_icons.h"
#include "view/main/common_snack_bar.h"
#include "view/main/meloku_view_drawer.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_view_notice_service.h"
#include "view/main/meloku_view_scroll_group.h"
#include "view/main/meloku_view_title_bar.h"
#include "view/main/meloku_viewmodel_main.h"

namespace {

constexpr int kWelcomeDelayMs = 100;
constexpr int kCleanCopyNoticeSeconds = 5;

// Glyph images of the painters, in loading order.
const struct {
    const char* asset;
    MelokuImage MelokuData::*field;
} kImages[] = {
    {"scoreShamisenKateiSuriage.png", &MelokuData::imageShamisenKateiSuriage},
    {"scoreShamisenKateiSurisage.png", &MelokuData::imageShamisenKateiSurisage},
    {"scoreTaikoLarge.png", &MelokuData::imageTaikoLarge},
    {"scoreNarimonoLarge.png", &MelokuData::imageNarimonoLarge},
    {"scoreBiwaLarge.png", &MelokuData::imageBiwaLarge},
    {"scoreHichirikiLarge.png", &MelokuData::imageHichirikiLarge},
    {"scoreRyutekiLarge.png", &MelokuData::imageRyutekiLarge},
    {"scoreShouLarge.png", &MelokuData::imageShouLarge},
};

// The key sets of the window's shortcuts. Each fires only with exactly its
// keys held; Backspace is deliberately not bound, so that it can never delete
// notes by accident.
const QKeySequence copyShortcutKeySet(Qt::CTRL | Qt::Key_C);
const QKeySequence cutShortcutKeySet(Qt::CTRL | Qt::Key_X);
const QKeySequence pasteShortcutKeySet(Qt::CTRL | Qt::Key_V);
const QKeySequence deleteShortcutKeySet(Qt::Key_Delete);
const QKeySequence saveShortcutKeySet(Qt::CTRL | Qt::Key_S);
const QKeySequence undoShortcutKeySet(Qt::CTRL | Qt::Key_Z);
const QKeySequence playShortcutKeySet(Qt::Key_Space);

// A scroll view that can keep an empty margin beside its viewport, so that
// the strip and the ruler line up with the canvas, whose scroll bars take
// room of their own.
class PaneScrollArea : public QScrollArea {
  public:
    explicit PaneScrollArea(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setFocusPolicy(Qt::NoFocus);
    }
    void setMargins(int right, int bottom) { setViewportMargins(0, 0, right, bottom); }
};

QToolButton* columnButton(QWidget* parent, const QString& label, MelokuIcon icon) {
    auto* button = new QToolButton(parent);
    button->setText(label);
    button->setIcon(melokuIcon(icon, QColor(0x00, 0x3D, 0x73)));
    button->setIconSize(QSize(30, 30));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedWidth(95);
    button->setMinimumHeight(60);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { background: #E1E9F5; color: #003D73; border: none; border-radius: 10px;"
        " font-size: 11px; padding: 4px; }"
        "QToolButton:hover { background: #D0DDF0; }"
        "QToolButton:pressed { background: #BCCDE8; }"));
    return button;
}

MelokuData& dataOf(MelokuRepository& repository) {
    return repository.getData();
}

// A 1-px line between two areas of the window.
QWidget* divider(QWidget* parent, Qt::Orientation orientation) {
    auto* line = new QWidget(parent);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, QColor(0xDD, 0xE3, 0xEA));
    line->setPalette(pal);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

}  // namespace

// ---------------------------------------------------------------- start-up

MyHomePage::MyHomePage(QWidget* parent)
    : QWidget(parent),
      notices_(std::make_unique<ViewNoticeService>()),
      repository_(std::make_unique<MelokuRepository>()) {
    setObjectName(QStringLiteral("MyHomePage"));
    viewModel_ = new MyHomePageViewModel(*repository_, this);
    notices_->setNavigator(this);
    horizontalGroup_ = new LinkedScrollGroup(this);
    verticalGroup_ = new LinkedScrollGroup(this);
    buildLayout();
    messenger_ = new NoticeMessenger(this);

    setWindowTitleFromDocument();
    loadSetting();
    loadImage();
    getVersion();
    initScrollBar();
    dataOf(*repository_).fingeringNotifier = &instNotifier_;
    dataOf(*repository_).preparingNotifier = &preparingNotifier_;
    // The page holds the keyboard focus from the first frame on, so the
    // shortcuts work without a click.
    setFocusPolicy(Qt::StrongFocus);
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    qApp->installEventFilter(this);
    if (auto* wm = platform::Registry::instance().windowManager()) {
        wm->addCloseRequestListener([page = QPointer<MyHomePage>(this)] {
            if (page) page->onWindowClose();
        });
    }
    init();
    bindShortcuts();

    connect(viewModel_, &MyHomePageViewModel::changed, this, &MyHomePage::rebuild);
    connect(&instNotifier_, &MelokuBoolNotifier::valueChanged, this, &MyHomePage::rebuildInstPanel);
    connect(&scaleNotifier_, &MelokuBoolNotifier::valueChanged, this,
            &MyHomePage::rebuildScalePanel);
    connect(&muteNotifier_, &MelokuBoolNotifier::valueChanged, this, &MyHomePage::updateMuteButton);
    connect(&scoreInfoNotifier_, &MelokuBoolNotifier::valueChanged, this,
            &MyHomePage::showScoreInfo);
    connect(&playingNotifier_, &MelokuBoolNotifier::valueChanged, this,
            &MyHomePage::updatePlayButton);
    connect(&preparingNotifier_, &MelokuBoolNotifier::valueChanged, this,
            &MyHomePage::updatePlayButton);
    rebuild();
}

MyHomePage::~MyHomePage() {
    // The views and view models work on the repository until they are gone,
    // so they go first, while the repository still stands.
    // One child at a time, looked up afresh: a child may delete a sibling it
    // owns (a floating panel), which a list taken beforehand would delete again.
    while (auto* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    delete viewModel_;
    viewModel_ = nullptr;
    while (auto* child = findChild<QObject*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    // The document refers to objects of this page; they go with it.
    MelokuData& data = dataOf(*repository_);
    data.fingeringNotifier = nullptr;
    data.preparingNotifier = nullptr;
    data.scrollController = nullptr;
}

void MyHomePage::loadSetting() {
    // One turn of the event loop first, so the first build uses the settings
    // the document was created with.
    QTimer::singleShot(0, this, [this] {
        auto* preferences = platform::Registry::instance().preferences();
        if (!preferences) return;
        MelokuData& data = dataOf(*repository_);
        const MelokuSetting defaults;
        for (const auto& p : kMelokuSettingKeys)
            data.setting.*p.field =
                preferences->getBool(QString::fromLatin1(p.key)).value_or(defaults.*p.field);
        if (!data.welcomeShown && data.setting.showWelcome) {
            data.welcomeShown = true;
            MelokuTimer::singleShot(kWelcomeDelayMs, this, [this] {
                if (!mainPageHooks().welcomePage) return;
                mainPageHooks().welcomePage(*this);
                requestRebuild();
            });
        }
    });
}

void MyHomePage::loadImage() {
    QTimer::singleShot(0, this, [this] { loadScoreImages(dataOf(*repository_)); });
}

bool MyHomePage::loadScoreImages(MelokuData& data) {
    for (const auto& image : kImages) {
        const QString path =
            (kanzoraAssetDir() + QStringLiteral("/images/")) + QString::fromLatin1(image.asset);
        QImage decoded;
        if (!decoded.load(path)) {
            // The painters draw nothing for a missing image; the images
            // after a failed one are not tried either.
            qWarning() << "cannot load image" << path;
            return false;
        }
        data.*image.field = std::make_shared<const QImage>(std::move(decoded));
    }
    return true;
}

void MyHomePage::getVersion() {
    dataOf(*repository_).version = Def::versionText.toString();
}

void MyHomePage::initScrollBar() {
    horizontalGroup_->link(canvasScroll_->horizontalScrollBar());
    horizontalGroup_->link(stripScroll_->horizontalScrollBar());
    horizontalGroup_->link(rulerScroll_->horizontalScrollBar());
    verticalGroup_->link(canvasScroll_->verticalScrollBar());
    verticalGroup_->link(scaleScroll_->verticalScrollBar());
    connect(canvasScroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &MyHomePage::onCanvasScrolled);
    dataOf(*repository_).scrollController = canvasScroll_->horizontalScrollBar();
}

void MyHomePage::init() {
    // The guard is armed before anything else can happen, so no close request
    // slips through while the page starts.
    if (auto* wm = platform::Registry::instance().windowManager()) wm->setPreventClose(true);
    requestRebuild();
}

void MyHomePage::onWindowClose() {
    auto* wm = platform::Registry::instance().windowManager();
    if (!wm) return;
    if (wm->isPreventClose() && dataOf(*repository_).edited &&
        !CommonDialog::showYesNoDialog(
            QStringLiteral("未保存のデータがあります。ソフトを終了しますか？"), YesNoEnter::no))
        return;
    wm->setPreventClose(false);
    wm->close();
}

void MyHomePage::onCanvasScrolled(int offset) {
    // While views are swapped the bar only passes through stale values.
    if (rebuilding_) return;
    lastScrollOffset_ = scrollOffset_;
    scrollOffset_ = offset;
    // The palette labels name the tuning in force at the left edge: redraw
    // them whenever the edge crosses a tuning change of the current part.
    const MelokuData& data = dataOf(*repository_);
    for (const auto& tuning : data.tuningList) {
        if (!tuning || tuning->ch != data.ch) continue;
        const double x = double(tuning->position) * Def::pxPerTick;
        if ((lastScrollOffset_ < x && x <= scrollOffset_) ||
            (scrollOffset_ < x && x <= lastScrollOffset_))
            scaleNotifier_.toggle();
    }
}

bool MyHomePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        handleKeyEvent(event);
    // Never handled here: the key goes on to the shortcuts and the views.
    return QWidget::eventFilter(watched, event);
}

void MyHomePage::handleKeyEvent(QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Shift || key->isAutoRepeat()) return;
    MelokuData& data = dataOf(*repository_);
    if (event->type() == QEvent::KeyPress && !shiftDown_) {
        shiftDown_ = true;
        data.shiftPressed = true;
    } else if (event->type() == QEvent::KeyRelease && shiftDown_) {
        shiftDown_ = false;
        data.shiftPressed = false;
    }
}

void MyHomePage::setWindowTitleFromDocument() {
    MyHomePageViewModel::applyWindowTitle(dataOf(*repository_).title);
}

// ---------------------------------------------------------------- layout

namespace {

// A box layout with no margins and no spacing, on `parent` when given.
template <typename Box>
Box* tightBox(QWidget* parent = nullptr) {
    auto* box = new Box(parent);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    return box;
}

// A pane of the page named `name`, its scroll bars as `bars` says.
PaneScrollArea* pane(QWidget* parent, const QString& name, Qt::ScrollBarPolicy bars) {
    auto* area = new PaneScrollArea(parent);
    area->setObjectName(name);
    area->setHorizontalScrollBarPolicy(bars);
    area->setVerticalScrollBarPolicy(bars);
    return area;
}

}  // namespace

void MyHomePage::buildLayout() {
    auto* page = tightBox<QVBoxLayout>(this);
    buildTitleBar(*page);
    auto* body = tightBox<QHBoxLayout>();
    page->addLayout(body, 1);
    buildLeftColumn(*body);
    body->addWidget(divider(this, Qt::Vertical));
    buildRightColumn(*body);
    drawer_ = new MelokuViewDrawer(this);
    connect(drawer_, &MelokuViewDrawer::entryChosen, this, &MyHomePage::chooseDrawerEntry);
}

void MyHomePage::buildTitleBar(QVBoxLayout& page) {
    titleBar_ = new MelokuViewTitleBar(this);
    page.addWidget(titleBar_);
    page.addWidget(divider(this, Qt::Horizontal));
    connect(titleBar_, &MelokuViewTitleBar::menuRequested, this, [this] { drawer_->openDrawer(); });
    connect(titleBar_, &MelokuViewTitleBar::partChosen, this, &MyHomePage::choosePart);
    connect(titleBar_, &MelokuViewTitleBar::nextPartRequested, this, &MyHomePage::showNextPart);
    connect(titleBar_, &MelokuViewTitleBar::previousPartRequested, this,
            &MyHomePage::showPreviousPart);
    connect(titleBar_, &MelokuViewTitleBar::playStopRequested, this, &MyHomePage::playStop);
    connect(titleBar_, &MelokuViewTitleBar::commandRequested, this,
            &MyHomePage::runTitleBarCommand);
}

void MyHomePage::runTitleBarCommand(int command) {
    switch (command) {
        case MelokuViewTitleBar::musicInfo:
            musicInfoDialog();
            break;
        case MelokuViewTitleBar::newDocument:
            newDocument();
            break;
        case MelokuViewTitleBar::open:
            viewModel_->fileOpen();
            break;
        case MelokuViewTitleBar::save:
            viewModel_->fileSave(true);
            break;
        case MelokuViewTitleBar::saveAs:
            viewModel_->fileSave(false);
            break;
        case MelokuViewTitleBar::undo:
            undo();
            break;
        case MelokuViewTitleBar::settings:
            openSettings();
            break;
        default:
            break;
    }
}

void MyHomePage::buildLeftColumn(QHBoxLayout& body) {
    auto* left = tightBox<QVBoxLayout>();
    body.addLayout(left);
    left->addWidget(buildPartPanel());
    scaleScroll_ = pane(this, QStringLiteral("scalePanelScroll"), Qt::ScrollBarAlwaysOff);
    scaleScroll_->setFixedWidth(kLeftColumnWidth);
    left->addWidget(scaleScroll_, 1);
}

QWidget* MyHomePage::buildPartPanel() {
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("leftColumnTop"));
    top->setFixedSize(kLeftColumnWidth, kLeftTopHeight);
    top->setAutoFillBackground(true);
    QPalette white = top->palette();
    white.setColor(QPalette::Window, Qt::white);
    top->setPalette(white);
    auto* topLayout = tightBox<QVBoxLayout>(top);
    topLayout->addSpacing(12);
    instBox_ = new QWidget(top);
    instBox_->setObjectName(QStringLiteral("instPanelBox"));
    auto* instLayout = new QVBoxLayout(instBox_);
    instLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(instBox_, 1);
    topLayout->addSpacing(30);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    partSettingButton_ = columnButton(top, QStringLiteral("パート設定"), MelokuIcon::settingsPanel);
    muteButton_ = columnButton(top, QStringLiteral("ミュート"), MelokuIcon::volumeUp);
    connect(partSettingButton_, &QToolButton::clicked, this, &MyHomePage::chInfoDialog);
    connect(muteButton_, &QToolButton::clicked, this, &MyHomePage::toggleMute);
    buttons->addStretch(1);
    buttons->addWidget(partSettingButton_);
    buttons->addStretch(1);
    buttons->addWidget(muteButton_);
    buttons->addStretch(1);
    topLayout->addLayout(buttons);
    return top;
}

void MyHomePage::buildRightColumn(QHBoxLayout& body) {
    auto* right = tightBox<QVBoxLayout>();
    body.addLayout(right, 1);
    auto* strip = pane(this, QStringLiteral("scoreStripScroll"), Qt::ScrollBarAlwaysOff);
    stripScroll_ = strip;
    strip->setFixedHeight(Def::stripHeight);
    right->addWidget(strip);
    auto* ruler = pane(this, QStringLiteral("rulerScroll"), Qt::ScrollBarAlwaysOff);
    rulerScroll_ = ruler;
    ruler->setFixedHeight(Def::rulerHeight);
    right->addWidget(ruler);
    auto* canvas = pane(this, QStringLiteral("editCanvasScroll"), Qt::ScrollBarAlwaysOn);
    canvasScroll_ = canvas;
    right->addWidget(canvas, 1);
    // Strip and ruler end where the canvas's viewport ends, and the palette
    // labels where its rows end, so linked offsets show the same ticks and
    // rows everywhere.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, canvas);
    strip->setMargins(bar, 0);
    ruler->setMargins(bar, 0);
    // The scale pane is made a PaneScrollArea, like every pane of the page.
    static_cast<PaneScrollArea*>(scaleScroll_)->setMargins(0, bar);
}

void MyHomePage::bindShortcuts() {
    const auto bind = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    MainPageHooks& hooks = mainPageHooks();
    bind(copyShortcutKeySet, [this, &hooks] {
        if (hooks.editCopy) hooks.editCopy(*this, true);
    });
    bind(cutShortcutKeySet, [this, &hooks] {
        if (hooks.editCopy) hooks.editCopy(*this, false);
    });
    bind(pasteShortcutKeySet, [this, &hooks] {
        if (hooks.editPaste) hooks.editPaste(*this);
    });
    bind(deleteShortcutKeySet, [this, &hooks] {
        if (hooks.editDelete) hooks.editDelete(*this);
    });
    bind(saveShortcutKeySet, [this] { viewModel_->fileSave(true); });
    bind(undoShortcutKeySet, [this] { undo(); });
    // Space is taken so that it never presses a button; playing from the
    // keyboard has no action.
    bind(playShortcutKeySet, [] {});
}

// ---------------------------------------------------------------- building

qint64 MyHomePage::sheetLength(qint64 lastPos) {
    return Def::sheetMaxRow(lastPos, false, {});
}

int MyHomePage::sheetWidth(qint64 sheetLength, double windowWidth) {
    const double sheet = double(sheetLength) * Def::pxPerTick;
    const double column = windowWidth - kLeftColumnWidth;
    return sheet > column ? int(sheet) : int(column + 1);
}

void MyHomePage::requestRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildPending_) rebuild();
    });
}

void MyHomePage::rebuild() {
    rebuildPending_ = false;
    ++buildCount_;
    MelokuData& data = dataOf(*repository_);
    const qint64 sheet = sheetLength(repository_->getScoreLastPos());
    sheetWidth_ = sheetWidth(sheet, width());
    canvasHeight_ = canvasHeight(repository_->getScaleData().count);
    playingNotifier_.setValue(data.playing);
    titleBar_->showDocument(data.title, data.chNameList, int(data.ch), data.playing);
    updatePlayButton();
    updateMuteButton();

    // New views go into the same scroll views; the linked offsets are kept
    // across the swap instead of snapping back to the start.
    const int h = horizontalGroup_->offset();
    const int v = verticalGroup_->offset();
    horizontalGroup_->hold(true);
    verticalGroup_->hold(true);
    rebuilding_ = true;
    rebuildInstPanel();
    rebuildScalePanel();
    MainPageHooks& hooks = mainPageHooks();
    const QSize stripBox(sheetWidth_, Def::stripHeight);
    setAreaView(stripScroll_, hooks.scoreStrip
                                  ? hooks.scoreStrip(*this, stripBox)
                                  : new AreaPlaceholder(QStringLiteral("scoreStripPlaceholder"),
                                                        stripBox, Qt::white));
    const QSize rulerBox(sheetWidth_, Def::rulerHeight);
    setAreaView(rulerScroll_, hooks.ruler
                                  ? hooks.ruler(*this, rulerBox)
                                  : new AreaPlaceholder(QStringLiteral("rulerPlaceholder"),
                                                        rulerBox, QColor(0xEC, 0xEF, 0xF4)));
    const QSize canvasBox(sheetWidth_, canvasHeight_);
    setAreaView(canvasScroll_, hooks.editCanvas
                                   ? hooks.editCanvas(*this, canvasBox)
                                   : new AreaPlaceholder(QStringLiteral("editCanvasPlaceholder"),
                                                         canvasBox, Qt::white));
    rebuilding_ = false;
    horizontalGroup_->hold(false);
    verticalGroup_->hold(false);
    horizontalGroup_->jumpTo(h);
    verticalGroup_->jumpTo(v);
    showScoreInfo(scoreInfoNotifier_.value());
    // A view shown asks for its first frame on a later turn, behind the
    // frame the page already asked for (the title, the panes the old views
    // left): asked now, every view paints once, in that frame, not once
    // there and again in the next.
    if (isVisible()) QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    // A view that had the focus may just have been replaced; the shortcuts
    // only work while the focus is inside the page.
    if (isVisible() && !QApplication::focusWidget() && QApplication::activeWindow() == window())
        setFocus(Qt::OtherFocusReason);
}

void MyHomePage::setAreaView(QWidget* box, QWidget* view) {
    if (auto* scroll = qobject_cast<QScrollArea*>(box)) {
        delete scroll->takeWidget();
        scroll->setWidget(view);
        return;
    }
    QLayout* layout = box->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(view);
}

void MyHomePage::rebuildInstPanel() {
    const QSize box(kLeftColumnWidth, instBox_->height() > 0 ? instBox_->height() : 143);
    MainPageHooks& hooks = mainPageHooks();
    setAreaView(instBox_,
                hooks.instPanel
                    ? hooks.instPanel(*this, box)
                    : new AreaPlaceholder(QStringLiteral("instPanelPlaceholder"), box, Qt::white));
}

void MyHomePage::rebuildScalePanel() {
    // Alone (after a scroll across a tuning change) the swap keeps the
    // vertical offset itself; within a rebuild the rebuild does.
    const bool alone = !verticalGroup_->isHeld();
    const int v = verticalGroup_->offset();
    verticalGroup_->hold(true);
    const QSize box(kLeftColumnWidth, canvasHeight_);
    MainPageHooks& hooks = mainPageHooks();
    setAreaView(scaleScroll_, hooks.scalePanel
                                  ? hooks.scalePanel(*this, box)
                                  : new AreaPlaceholder(QStringLiteral("scalePanelPlaceholder"),
                                                        box, QColor(0xF5, 0xF7, 0xFA)));
    if (!alone) return;
    verticalGroup_->hold(false);
    verticalGroup_->jumpTo(v);
}

void MyHomePage::updateMuteButton() {
    const MelokuData& data = dataOf(*repository_);
    const bool muted = data.ch >= 0 && data.ch < data.chList.size() && data.chList[data.ch] &&
                       data.chList[data.ch]->sound == 0;
    muteButton_->setIcon(
        melokuIcon(muted ? MelokuIcon::volumeOff : MelokuIcon::volumeUp, QColor(0x00, 0x3D, 0x73)));
}

void MyHomePage::showScoreInfo(bool shown) {
    // The panel's text field may hold the keys; they come back to the page
    // with the panel gone, where the shortcuts work.
    const bool hadKeys = scoreInfo_ && scoreInfo_->isAncestorOf(QApplication::focusWidget());
    if (scoreInfo_) delete scoreInfo_.data();
    if (hadKeys) setFocus(Qt::OtherFocusReason);
    MainPageHooks& hooks = mainPageHooks();
    if (!shown || !hooks.scoreInfo) return;
    QWidget* panel = hooks.scoreInfo(*this, size());
    if (!panel) return;
    panel->setParent(this);
    scoreInfo_ = panel;
    panel->show();
    panel->raise();
}

void MyHomePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The sheet follows the window only while it is narrower than the column.
    if (sheetWidth(sheetLength(repository_->getScoreLastPos()), width()) != sheetWidth_)
        requestRebuild();
}

QScrollBar* MyHomePage::horizontalScrollController1() const {
    return canvasScroll_->horizontalScrollBar();
}
QScrollBar* MyHomePage::horizontalScrollController2() const {
    return stripScroll_->horizontalScrollBar();
}
QScrollBar* MyHomePage::horizontalScrollController3() const {
    return rulerScroll_->horizontalScrollBar();
}
QScrollBar* MyHomePage::verticalScrollController1() const {
    return canvasScroll_->verticalScrollBar();
}
QScrollBar* MyHomePage::verticalScrollController2() const {
    return scaleScroll_->verticalScrollBar();
}

QWidget* MyHomePage::instPanelView() const {
    QLayoutItem* item = instBox_->layout()->itemAt(0);
    return item ? item->widget() : nullptr;
}
QWidget* MyHomePage::scalePanelView() const {
    return scaleScroll_->widget();
}
QWidget* MyHomePage::scoreStripView() const {
    return stripScroll_->widget();
}
QWidget* MyHomePage::rulerView() const {
    return rulerScroll_->widget();
}
int MyHomePage::horizontalOffset() const {
    return horizontalGroup_->offset();
}
QWidget* MyHomePage::editCanvasView() const {
    return canvasScroll_->widget();
}

// ---------------------------------------------------------------- callbacks

void MyHomePage::onSelect() {
    scoreInfoNotifier_.setValue(false);
    // The score-info panel edits one note, so it shows only for exactly one
    // selected box.
    if (dataOf(*repository_).selectedTrackerList.size() == 1) scoreInfoNotifier_.setValue(true);
}

void MyHomePage::onLayout() {
    scoreInfoNotifier_.setValue(false);
    requestRebuild();
}

void MyHomePage::onEdited() {
    scoreInfoNotifier_.setValue(false);
}

// ---------------------------------------------------------------- commands

void MyHomePage::chooseDrawerEntry(DrawerEntry which) {
    // The action runs once the drawer has begun to close, so a question or
    // page it opens is not covered by the drawer.
    QTimer::singleShot(0, this, [this, which] { runDrawerAction(which); });
    drawer_->closeDrawer();
}

void MyHomePage::runDrawerAction(DrawerEntry which) {
    MainPageHooks& hooks = mainPageHooks();
    const auto run = [this](const MainPageHooks::Command& command) {
        if (command) command(*this);
    };
    switch (which) {
        case DrawerEntry::newDocument:
            newDocument();
            break;
        case DrawerEntry::openFile:
            viewModel_->fileOpen();
            break;
        case DrawerEntry::save:
            viewModel_->fileSave(true);
            break;
        case DrawerEntry::saveAs:
            viewModel_->fileSave(false);
            break;
        case DrawerEntry::cleanCopy:
            cleanCopy();
            break;
        case DrawerEntry::midiOpen:
            run(hooks.midiOpen);
            break;
        case DrawerEntry::midiSave:
            run(hooks.midiSave);
            break;
        case DrawerEntry::musicXmlOpen:
            run(hooks.musicXmlOpen);
            break;
        case DrawerEntry::musicXmlSave:
            run(hooks.musicXmlSave);
            break;
        case DrawerEntry::musicInfo:
            musicInfoDialog();
            break;
        case DrawerEntry::settings:
            openSettings();
            break;
        case DrawerEntry::partAdd:
            run(hooks.partAdd);
            break;
        case DrawerEntry::partDelete:
            run(hooks.partDelete);
            break;
        case DrawerEntry::docChange:
            run(hooks.docChange);
            break;
        case DrawerEntry::keyChange:
            run(hooks.keyChange);
            break;
        case DrawerEntry::fullScore:
            openFullScore();
            break;
        case DrawerEntry::undo:
            undo();
            break;
    }
}

void MyHomePage::undo() {
    viewModel_->undo();
    setWindowTitleFromDocument();
    // An undo that changed a few events and the markers is followed as an
    // edit is; the rest (parts, texts, another current part) builds the page
    // again.
    const MelokuRepository::UndoChange& change = repository_->lastUndo();
    const MelokuSceneLinks& links = melokuSceneLinks();
    MelokuData& data = dataOf(*repository_);
    if (!change.whole && !rebuildPending_ && links.canvasReplaceEvents &&
        links.canvasReplaceEvents(data, change.removed, change.added) &&
        (!change.markers || (links.canvasFollowMarkers && links.canvasFollowMarkers(data))))
        return;
    requestRebuild();
}

void MyHomePage::newDocument() {
    MainPageHooks& hooks = mainPageHooks();
    if (!hooks.welcomePage) return;
    if (!viewModel().confirmLeavingEdits()) return;
    hooks.welcomePage(*this);
    requestRebuild();
}

void MyHomePage::musicInfoDialog() {
    MainPageHooks& hooks = mainPageHooks();
    if (!hooks.musicInfoPage) return;
    hooks.musicInfoPage(*this);
    setWindowTitleFromDocument();
    requestRebuild();
}

void MyHomePage::chInfoDialog() {
    MainPageHooks& hooks = mainPageHooks();
    if (!hooks.chInfoDialog) return;
    hooks.chInfoDialog(*this);
    // A changed style option changes the part's palette.
    repository_->changeCh(dataOf(*repository_).ch);
    requestRebuild();
}

void MyHomePage::openSettings() {
    MainPageHooks& hooks = mainPageHooks();
    if (!hooks.settingPage) return;
    hooks.settingPage(*this);
    requestRebuild();
}

void MyHomePage::cleanCopy() {
    MainPageHooks& hooks = mainPageHooks();
    if (!hooks.printPreview || !hooks.partChooser) return;
    const MelokuData& data = dataOf(*repository_);
    if (data.chList.size() == 1) {
        if (!data.chList[0]) return;
        if (!Def::hasCleanCopy(*data.chList[0])) {
            CommonSnackBar::showSnackBar(QStringLiteral("清書に対応しているパートがありません"),
                                         kCleanCopyNoticeSeconds);
            return;
        }
        CommonSnackBar::showSnackBar(QStringLiteral("清書中です。少々お待ちください"),
                                     kCleanCopyNoticeSeconds);
        hooks.printPreview(*this, {0}, Def::selectedInst(*data.chList[0]));
    } else if (data.chList.size() > 1) {
        hooks.partChooser(*this);
    }
}

void MyHomePage::openFullScore() {
    MainPageHooks& hooks = mainPageHooks();
    if (!hooks.fullScorePage) return;
    MelokuData& data = dataOf(*repository_);
    // Playback goes on moving the play lines of this window; the full score
    // registers its own scene when it is built.
    if (data.playing) data.viewAllGame.clear();
    hooks.fullScorePage(*this);
}

void MyHomePage::choosePart(const QString& name) {
    scoreInfoNotifier_.setValue(false);
    // With two parts of the same name the first of them is chosen.
    const qsizetype index = dataOf(*repository_).chNameList.indexOf(name);
    if (index < 0) return;
    repository_->changeCh(index);
    requestRebuild();
}

void MyHomePage::showNextPart() {
    switchPartBy(1);
}

void MyHomePage::showPreviousPart() {
    switchPartBy(-1);
}

void MyHomePage::switchPartBy(int step) {
    MelokuData& data = dataOf(*repository_);
    const qint64 next = data.ch + step;
    if (next < 0 || next >= data.chList.size()) return;
    scoreInfoNotifier_.setValue(false);
    if (data.playing) {
        // Playback finds no scene to move until the rebuilt views register.
        data.viewEdit.clear();
        data.viewPosition.clear();
        data.viewScore.clear();
        data.viewAllGame.clear();
    }
    repository_->changeCh(next);
    requestRebuild();
}

void MyHomePage::playStop() {
    MainPageHooks& hooks = mainPageHooks();
    if (!hooks.audioPlay) return;
    playingNotifier_.toggle();
    hooks.audioPlay(*this, playingNotifier_, scoreInfoNotifier_);
}

void MyHomePage::updatePlayButton() {
    titleBar_->playButton()->setIcon(
        melokuIcon(playButtonIcon(playingNotifier_.value(), preparingNotifier_.value())));
}

void MyHomePage::toggleMute() {
    MelokuData& data = dataOf(*repository_);
    if (data.ch < 0 || data.ch >= data.chList.size() || !data.chList[data.ch]) return;
    // Muting is a listening aid, not an edit: no undo step, no unsaved mark.
    auto& sound = data.chList[data.ch]->sound;
    sound = sound == 0 ? 1 : 0;
    muteNotifier_.toggle();
}

QWidget* createMainPage(QWidget* parent) {
    return new MyHomePage(parent);
}
