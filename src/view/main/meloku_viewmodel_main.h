#pragma once
// The main view model: the document commands of the main window (open and
// save of the program's own files) and its part commands. It keeps no state of its own; all it
// reads and changes lives in the repository's document. It is the one view
// model that notifies: the main page rebuilds every view on `changed()`.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/meloku_file_io.h"

class MelokuBoolNotifier;
class MelokuData;
class MelokuPainterScore;
class MelokuRepository;
class QWidget;
namespace kit {
class Canvas;
}

class MyHomePageViewModel : public QObject {
    Q_OBJECT
  public:
    explicit MyHomePageViewModel(MelokuRepository& repository, QObject* parent = nullptr);

    MelokuRepository& repository() const { return repository_; }

    // Asks about unsaved changes, lets the user choose a document, decodes
    // and reads it; a refused file changes nothing.
    void fileOpen();
    // The question before a command leaves an edited document: true to go
    // on. A yes holds until the document changes again, so a command that
    // leads to another (a new document, whose welcome page opens a file)
    // asks once.
    bool confirmLeavingEdits();
    // Reads and opens the document at `path` as the open command does after
    // its questions; false, with the document unchanged, when it is refused.
    bool openFile(const QString& path);
    // Writes the document to its own file (overwrite with a known path) or
    // to a file the user names. When its own file was written by someone
    // else since it was opened or saved here (up to the moment the new file
    // would take its place), asks before replacing it whether to overwrite
    // it, save under another name or not save.
    void fileSave(bool overwrite);
    // The edited mark follows whether the document is the one last saved or
    // opened. Clears it and remembers the newest undo snapshot as that
    // document, when the snapshot holds it (after a save, an open, the
    // new-document wizard and at start-up).
    void markSaved();
    // Steps back one undo snapshot; the document is unedited again when that
    // brings back what was last saved, and edited otherwise.
    void undo();
    // Writes the whole song as a Standard MIDI File the user names
    // (meloku_viewmodel_main_midi.cpp).
    void midiSave();
    // The play button: starts playback when `playing` is true (clearing the
    // selection and hiding the score-info panel), sets it back when playback
    // has ended; false only lets a running playback stop
    // (meloku_midi_play.cpp).
    void audioPlay(MelokuBoolNotifier& playing, MelokuBoolNotifier* scoreInfo);

    // The part commands; each asks in a dialog over `context`, changes the
    // document through the repository and ends with the refresh.
    // Adds a part after the current one and makes it current.
    void onEditChAdd(QWidget* context);
    // Deletes the current part after a question.
    void onEditChDelete();
    // Converts a part into a new last part, which becomes current.
    void onEditDocChange(QWidget* context);
    // Transposes a part in place.
    void onEditKeyChange(QWidget* context);

    // Clean copies (meloku_viewmodel_main_print.cpp). `parts` are part
    // indices in printing order, `layoutKind` the print layout group they share.
    //
    // The page raster, the line size given to the composer and the margin of
    // the page furniture of a layout kind.
    struct PageKind {
        QSize raster;
        QSize line;
        QPoint margin;
    };
    PageKind pageKindOf(const QList<int>& parts, int layoutKind) const;
    // One composed page with its title block, tunings, song text and footer,
    // as PNG bytes; empty when the page could not be encoded. `score` is
    // initialised in print mode with the line size of the layout.
    QByteArray createImage(MelokuPainterScore& score, const QList<int>& parts, int layoutKind,
                           int page);
    // The same page drawn on a canvas of the page raster's size.
    void drawPage(MelokuPainterScore& score, const QList<int>& parts, int layoutKind, int page,
                  kit::Canvas& canvas);
    // Horizontal text at a page point: alignment 0 puts its left edge at the
    // point, 1 centres it there; its top is at the point's y.
    static void textDraw(const QString& text, kit::Canvas& canvas, QPointF point, int fontSize,
                         int alignment);
    // Text set downwards one character at a time from the point.
    static void textDrawVertical(const QString& text, kit::Canvas& canvas, QPointF point,
                                 int fontSize);
    // Lays the parts out once, then composes, rasterises and encodes one page
    // at a time, handing each page's PNG bytes to `sink` before the next page
    // is composed, so only one page raster lives at a time. False when there
    // is no page at all, at the first page without PNG bytes, or when `sink`
    // returns false; nothing after that page is composed.
    bool composeCleanCopy(
        const QList<int>& parts, int layoutKind,
        const std::function<bool(int page, int pageCount, const QByteArray& png)>& sink);
    // The same with each page's raster instead of its PNG bytes (grey when
    // the page has no colour), valid only during the call: for a consumer
    // that packs the pixels itself, so the page is not encoded for nothing.
    bool composeCleanCopyRasters(
        const QList<int>& parts, int layoutKind,
        const std::function<bool(int page, int pageCount, const QImage& raster)>& sink);
    // A page raster as PNG bytes; empty when it cannot be encoded.
    static QByteArray encodePage(const QImage& page);
    // Asks for a file name and writes one PNG file per page (name_1.png, ...
    // with several pages), each complete before the next page is composed.
    void pngSave(const QList<int>& parts, int layoutKind);
    // Writes those pages under `path` without asking; false at the first page
    // that could not be made or written (the pages before it stay).
    bool writePngPages(const QList<int>& parts, int layoutKind, const QString& path,
                       MelokuFileIo::WriteError* error = nullptr);
    // The file of page `page` of `pageCount` pages saved under `path`.
    static QString pngPagePath(const QString& path, int page, int pageCount);

    // Clean copies as PDF (meloku_viewmodel_main_pdf.cpp). One finished copy:
    // the PDF file's bytes and the page images it was made of.
    struct CleanCopy {
        QByteArray pdf;
        QList<QByteArray> pages;  // PNG, in page order
    };
    // Builds the clean copy of `parts` for the preview: yields to the event
    // loop first, so that the preview is drawn, then composes the pages one
    // by one, letting the loop run between them. `ready` gets the copy, or
    // nothing when a page failed; it is not called once `context` is gone.
    void printing(const QList<int>& parts, int layoutKind, QObject* context,
                  std::function<void(std::optional<CleanCopy>)> ready);
    // The same document made at once; `pages` stays empty unless
    // `keepPages`. `betweenPages` runs after each page and may stop the
    // work by returning false.
    std::optional<CleanCopy> buildCleanCopy(const QList<int>& parts, int layoutKind, bool keepPages,
                                            const std::function<bool()>& betweenPages = {});
    // Asks for a PDF file and writes the clean copy of `parts` into it.
    void pdfSave(const QList<int>& parts, int layoutKind);
    // Writes that PDF file to `path` without asking; false when the copy
    // could not be made or written (an earlier file there then stays).
    bool writePdf(const QList<int>& parts, int layoutKind, const QString& path,
                  MelokuFileIo::WriteError* error = nullptr);

    // The name every save dialog proposes and the print job carries: the
    // song title, or "無題" for a song without one.
    QString documentName() const;

    // The suffix rule of the save dialogs: `suffix` is added to a file name
    // without a dot or ending with one.
    static QString withSuffix(const QString& path, const QString& suffix);

    // Unselects every note box and forgets the selected column.
    void clearSelectedTracker();

    // Asks the listeners to rebuild. Several requests in one turn of the
    // event loop give one `changed()`.
    void notifyListeners();

    // The window title for a song title: the title, or "無題", and the
    // program's name.
    static QString windowTitleFor(const QString& songTitle);
    // Gives the window the title of `songTitle`.
    static void applyWindowTitle(const QString& songTitle);
    // The document suffix rule: ".mlk" is added to a file name without a
    // dot or ending with one.
    static QString withDocumentSuffix(const QString& path);

  signals:
    void changed();

  private:
    void clearColumnMarking();
    // One composed page drawn into the reused rasters: the grey copy or the
    // page in colour; null when no raster could be made.
    const QImage* renderPage(MelokuPainterScore& score, const QList<int>& parts, int layoutKind,
                             int page);
    void releasePageRasters();

    MelokuRepository& repository_;
    // The undo snapshot holding the document as last saved or opened; empty
    // when no snapshot held it then (an edit that recorded none after it).
    std::weak_ptr<MelokuData> savedState_;
    // The undo snapshot holding the document as it was when the user agreed
    // to leave its edits.
    std::weak_ptr<MelokuData> leaveAgreed_;
    // What the document's file held when it was last opened or saved here.
    std::optional<MelokuFileIo::FileStamp> diskStamp_;
    bool notifyPending_ = false;
    // The page raster and its grey copy, reused from page to page while a
    // clean copy is composed and dropped when it ends: every page is drawn
    // into the same memory instead of fresh memory that the system must
    // first map and clear.
    QImage pageRaster_;
    QImage pageGrey_;
    QImage pageColour_;
    bool composing_ = false;
};
