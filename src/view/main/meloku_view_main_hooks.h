#pragma once
// Where the views, pages and commands that live outside the main page plug
// into it: the instrument panel, palette labels, notation strip, ruler, edit
// canvas and score-info overlay, the full pages the window opens, and the
// commands of the edit view model and of playback.
//
// The page asks the area builders for a fresh view at every rebuild and puts
// it in its box; an area without a builder shows a plain pane of the box's
// size, so the window keeps its shape. A command or page that is not set
// makes its button or menu entry do nothing.

#include <QGraphicsView>
#include <QList>
#include <QSize>
#include <functional>

class MelokuBoolNotifier;
class MyHomePage;
class QWidget;

struct MainPageHooks {
    // ---- areas: each gets the page and the size of its box and returns the
    // view for it; the page owns what it is given.
    using AreaBuilder = std::function<QWidget*(MyHomePage& page, QSize box)>;
    AreaBuilder instPanel;   // instrument panel, top of the left column
    AreaBuilder scalePanel;  // palette labels: 230 x canvas height, scrolled with the canvas
    AreaBuilder scoreStrip;  // notation strip: sheet width x 200
    AreaBuilder ruler;       // ruler: sheet width x 45
    AreaBuilder editCanvas;  // edit canvas: sheet width x canvas height
    AreaBuilder scoreInfo;   // score-info panel over the canvas; box = window size

    // ---- full pages and dialogs; each returns when the user has closed it.
    using PageOpener = std::function<void(MyHomePage& page)>;
    PageOpener welcomePage;    // welcome page and new-document wizard
    PageOpener musicInfoPage;  // song information
    PageOpener settingPage;    // settings
    PageOpener chInfoDialog;   // part properties
    PageOpener partChooser;    // choice of parts for a clean copy (not waited for)
    PageOpener fullScorePage;  // full score (not waited for)
    // Print preview of a clean copy for these parts and layout kind (not waited for).
    std::function<void(MyHomePage& page, const QList<int>& parts, int layoutKind)> printPreview;

    // ---- commands of other view models.
    using Command = std::function<void(MyHomePage& page)>;
    // Starts or stops playback as `playing` says; sets it false when done.
    std::function<void(MyHomePage& page, MelokuBoolNotifier& playing,
                       MelokuBoolNotifier& scoreInfo)>
        audioPlay;
    std::function<void(MyHomePage& page, bool copy)> editCopy;  // copy, or cut when false
    Command editPaste;
    Command editDelete;
    Command midiOpen;
    Command midiSave;
    Command musicXmlOpen;
    Command musicXmlSave;
    Command partAdd;
    Command partDelete;
    Command docChange;
    Command keyChange;
};

// The hooks every main page uses; fill them before the page is built.
MainPageHooks& mainPageHooks();

// The pane an area shows while it has no view of its own: an empty scene of
// exactly the box's size, named after the area.
class AreaPlaceholder : public QGraphicsView {
    Q_OBJECT
  public:
    AreaPlaceholder(const QString& areaName, QSize box, const QColor& background);
};
