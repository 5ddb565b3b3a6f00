#pragma once
// The main page: everything inside the window's frame. It owns the document
// holder and the main view model for the whole run, the small notifiers that
// let single areas redraw by themselves, the linked scroll groups that keep
// canvas, ruler, strip and palette labels together, the keyboard focus and
// shortcuts, the Shift tracking and the close guard. Everything it shows is
// rebuilt from the document whenever the main view model notifies.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "model/def/def_canvas.h"
#include "model/services/meloku_bool_notifier.h"

class LinkedScrollGroup;
class MelokuData;
class MelokuRepository;
class MelokuViewDrawer;
enum class DrawerEntry;
class MelokuViewTitleBar;
class MyHomePageViewModel;
class NoticeMessenger;
class QHBoxLayout;
class QScrollArea;
class QScrollBar;
class QShortcut;
class QToolButton;
class QVBoxLayout;
class ViewNoticeService;

class MyHomePage : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kLeftColumnWidth = 230;
    static constexpr int kLeftTopHeight = 245;

    explicit MyHomePage(QWidget* parent = nullptr);
    ~MyHomePage() override;

    MelokuRepository& repository() const { return *repository_; }
    MyHomePageViewModel& viewModel() const { return *viewModel_; }

    // ---- sizes worked out at every build
    // Ticks of the screen sheet for the last used position.
    static qint64 sheetLength(qint64 lastPos);
    // Width of canvas, ruler and strip: the sheet in pixels when that is wider
    // than the right column, else one pixel more than the column, so the
    // views can always scroll.
    static int sheetWidth(qint64 sheetLength, double windowWidth);
    static int canvasHeight(int rows) { return rows * Def::rowHeight + 18; }
    // Decodes the painters' glyph images from the asset folder into `data`,
    // in loading order; false at the first image that cannot be decoded
    // (the painters then draw nothing for it and the images after it).
    static bool loadScoreImages(MelokuData& data);
    int currentSheetWidth() const { return sheetWidth_; }
    int currentCanvasHeight() const { return canvasHeight_; }

    // ---- rebuilding
    // Rebuilds on the next turn of the event loop; several requests give one
    // rebuild.
    void requestRebuild();
    void rebuild();
    int buildCount() const { return buildCount_; }

    // ---- callbacks of the edit canvas and the ruler
    void onSelect();
    void onLayout();
    void onEdited();

    // ---- commands of the window
    void chooseDrawerEntry(DrawerEntry which);
    void runDrawerAction(DrawerEntry which);
    void undo();
    void newDocument();
    void musicInfoDialog();
    void chInfoDialog();
    void openSettings();
    void cleanCopy();
    void openFullScore();
    void choosePart(const QString& name);
    void showNextPart();
    void showPreviousPart();
    void playStop();
    void toggleMute();

    // ---- the page's notifiers and scroll bars, for the views that plug in
    MelokuBoolNotifier& playingNotifier() { return playingNotifier_; }
    // True while playback is still preparing its sound (the play button
    // shows an hourglass).
    MelokuBoolNotifier& preparingNotifier() { return preparingNotifier_; }
    MelokuBoolNotifier& instNotifier() { return instNotifier_; }
    MelokuBoolNotifier& muteNotifier() { return muteNotifier_; }
    MelokuBoolNotifier& scaleNotifier() { return scaleNotifier_; }
    MelokuBoolNotifier& scoreInfoNotifier() { return scoreInfoNotifier_; }
    QScrollBar* horizontalScrollController1() const;  // edit canvas
    QScrollBar* horizontalScrollController2() const;  // notation strip
    QScrollBar* horizontalScrollController3() const;  // ruler
    QScrollBar* verticalScrollController1() const;    // edit canvas
    QScrollBar* verticalScrollController2() const;    // palette labels

    // ---- the parts of the window
    MelokuViewTitleBar* titleBar() const { return titleBar_; }
    MelokuViewDrawer* drawer() const { return drawer_; }
    NoticeMessenger* messenger() const { return messenger_; }
    QToolButton* partSettingButton() const { return partSettingButton_; }
    QToolButton* muteButton() const { return muteButton_; }
    QWidget* instPanelView() const;
    QWidget* scalePanelView() const;
    QWidget* scoreStripView() const;
    QWidget* rulerView() const;
    QWidget* editCanvasView() const;
    QWidget* scoreInfoView() const { return scoreInfo_; }
    QScrollArea* editCanvasScrollView() const { return canvasScroll_; }
    // The offset the sheet's panes are scrolled to (kept across a rebuild).
    int horizontalOffset() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Builds the page's widgets, top to bottom and left to right.
    void buildLayout();
    // The title bar and the line below it, its requests bound to the page.
    void buildTitleBar(QVBoxLayout& page);
    // Runs a command of the title bar's menu.
    void runTitleBarCommand(int command);
    // The left column: the part panel above the palette labels' pane.
    void buildLeftColumn(QHBoxLayout& body);
    // The instrument panel's box above the part setting and mute buttons.
    QWidget* buildPartPanel();
    // The right column: strip, ruler and edit canvas, their ends aligned.
    void buildRightColumn(QHBoxLayout& body);
    void bindShortcuts();
    void initScrollBar();
    void loadSetting();
    void loadImage();
    void getVersion();
    void init();
    void onWindowClose();
    void switchPartBy(int step);
    void onCanvasScrolled(int offset);
    void handleKeyEvent(QEvent* event);
    void showScoreInfo(bool shown);
    void updateMuteButton();
    void updatePlayButton();
    void rebuildInstPanel();
    void rebuildScalePanel();
    void setAreaView(QWidget* box, QWidget* view);
    void setWindowTitleFromDocument();

    std::unique_ptr<ViewNoticeService> notices_;
    std::unique_ptr<MelokuRepository> repository_;
    MyHomePageViewModel* viewModel_ = nullptr;

    MelokuBoolNotifier playingNotifier_;
    MelokuBoolNotifier preparingNotifier_;
    MelokuBoolNotifier instNotifier_;
    MelokuBoolNotifier muteNotifier_;
    MelokuBoolNotifier scaleNotifier_;
    MelokuBoolNotifier scoreInfoNotifier_;
    LinkedScrollGroup* horizontalGroup_ = nullptr;
    LinkedScrollGroup* verticalGroup_ = nullptr;
    double scrollOffset_ = 0;
    double lastScrollOffset_ = 0;
    bool shiftDown_ = false;

    MelokuViewTitleBar* titleBar_ = nullptr;
    MelokuViewDrawer* drawer_ = nullptr;
    NoticeMessenger* messenger_ = nullptr;
    QWidget* instBox_ = nullptr;
    QToolButton* partSettingButton_ = nullptr;
    QToolButton* muteButton_ = nullptr;
    QScrollArea* scaleScroll_ = nullptr;
    QScrollArea* stripScroll_ = nullptr;
    QScrollArea* rulerScroll_ = nullptr;
    QScrollArea* canvasScroll_ = nullptr;
    QPointer<QWidget> scoreInfo_;

    int sheetWidth_ = 0;
    int canvasHeight_ = 0;
    int buildCount_ = 0;
    bool rebuildPending_ = false;
    bool rebuilding_ = false;
};

// Creates the main page as the application's content.
QWidget* createMainPage(QWidget* parent);
