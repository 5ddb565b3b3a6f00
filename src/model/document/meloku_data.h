#pragma once
// MelokuData: the open document together with the editor's working state.
//
// Exactly one live object exists in a run; opening a document, the
// new-document wizard and undo refill it and never replace it. Undo
// snapshots are further MelokuData objects of which only the document
// fields and the current part are filled.
//
// Ownership:
// - Parts, markers and events are held as std::shared_ptr: they are referred
//   to by identity (note boxes, selection, clipboard, batch registers,
//   dialogs editing in place), and removal compares pointers.
// - The live views, the note boxes, the fingering notifier and the scroll
//   controller belong to the application shell. They are held as QPointer,
//   so a reference turns null by itself when its object is destroyed, and
//   every user tests it first (isNull()). The view classes must therefore
//   derive from QObject (a scene or view for the four views, QGraphicsObject
//   for the note boxes). The model only stores, tests and clears them.
// - The glyph images are decoded by the shell; the model links no Gui, so
//   they are held as shared handles to an incomplete QImage. The shell fills
//   them with std::make_shared<const QImage>(...); painters read *handle.
// - The playback engine is owned here alone, for the whole run.
//
// The object can be neither copied nor moved: a member-wise copy would
// share every event with its source, which is never what a caller wants,
// and a move into or out of the open one (an assignment, a swap) would
// replace its event list with nothing recorded for the strip or the undo
// history. Snapshots are built field by field by the undo history (see
// MelokuDocument); a whole document is replaced through replaceDocument.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "model/document/meloku_ch_data.h"
#include "model/document/meloku_score.h"
#include "model/document/meloku_score_list.h"
#include "model/document/meloku_setting.h"
#include "model/services/meloku_bool_notifier.h"
#include "model/services/meloku_midi_play_interface.h"

class QImage;
class MelokuRectTracker;
class MelokuViewEdit;
class MelokuViewPosition;
class MelokuViewScore;
class MelokuViewAllGame;
class MelokuData;
class MelokuRepository;
namespace Def {
void melokuDataClear(MelokuData& data);
}

// One mark of the fingering chart.
struct NoteSet {
    qint64 value = 0;  // palette value of the sounding note
    qint64 attr = 0;   // the instrument's second attribute of that note
    qint64 extra = 0;  // always 0

    bool operator==(const NoteSet&) const = default;
};

using MelokuImage = std::shared_ptr<const QImage>;

// The document's own fields: what the file holds (besides the last-edited
// part), what an undo snapshot keeps, what opening a file replaces and what
// clearing empties. They are carried whole, as this one struct, or field by
// field through melokuDocumentFields, so a field added here reaches every
// copy or the build fails.
struct MelokuDocument {
    MelokuDocument() = default;
    MelokuDocument(const MelokuDocument&) = default;
    MelokuDocument(MelokuDocument&&) = default;
    ~MelokuDocument() = default;

    QString title;
    QString author;
    QString comment;                              // may hold several lines
    QString song;                                 // the whole song text; may hold several lines
    QList<std::shared_ptr<MelokuChData>> chList;  // at most 15
    QStringList chNameList;                       // parallel to chList
    QList<std::shared_ptr<MelokuTuning>> tuningList;
    QList<std::shared_ptr<MelokuBeat>> beatList;
    QList<std::shared_ptr<MelokuTempo>> tempoList;
    QList<std::shared_ptr<MelokuRepeat>> repeatList;
    // Read by everyone; written through MelokuRepository alone.
    MelokuScoreList scoreList;

  private:
    // A whole document is replaced only through MelokuData::replaceDocument:
    // an assignment anywhere else would swap the event list with nothing
    // recorded for the strip or the undo history.
    friend class MelokuData;
    MelokuDocument& operator=(const MelokuDocument&) = default;
    MelokuDocument& operator=(MelokuDocument&&) = default;
};

// The pass of those who may replace a whole document: the repository, which
// takes a document read apart into the open one and records what it
// replaces, and the clearing of a document (the reader's own, the open one
// for a new document).
class MelokuDocumentKey {
    friend class MelokuRepository;
    friend void Def::melokuDataClear(MelokuData& data);
    MelokuDocumentKey() = default;
};

// Every field of MelokuDocument, for code that treats each by its type (the
// undo history freezes and restores them one by one).
inline constexpr auto melokuDocumentFields = std::make_tuple(
    &MelokuDocument::title, &MelokuDocument::author, &MelokuDocument::comment,
    &MelokuDocument::song, &MelokuDocument::chList, &MelokuDocument::chNameList,
    &MelokuDocument::tuningList, &MelokuDocument::beatList, &MelokuDocument::tempoList,
    &MelokuDocument::repeatList, &MelokuDocument::scoreList);

namespace melokudocument_detail {
template <typename Tuple, std::size_t... K>
constexpr std::size_t fieldBytes(const Tuple& t, std::index_sequence<K...>) {
    return (sizeof(std::declval<MelokuDocument&>().*std::get<K>(t)) + ... + 0);
}
}  // namespace melokudocument_detail

// A field added to MelokuDocument but not to melokuDocumentFields would be
// left out of the undo history.
static_assert(
    sizeof(MelokuDocument) ==
        melokudocument_detail::fieldBytes(
            melokuDocumentFields,
            std::make_index_sequence<std::tuple_size_v<decltype(melokuDocumentFields)>>{}),
    "every field of MelokuDocument must be listed in melokuDocumentFields");

class MelokuData : public MelokuDocument {
  public:
    MelokuData();
    ~MelokuData();
    MelokuData(const MelokuData&) = delete;
    MelokuData& operator=(const MelokuData&) = delete;
    MelokuData(MelokuData&&) = delete;
    MelokuData& operator=(MelokuData&&) = delete;

    // The document (written to the file; it all goes into snapshots).
    const MelokuDocument& document() const { return *this; }
    // Replaces the whole document by `document`.
    void replaceDocument(MelokuDocument&& document, MelokuDocumentKey) {
        static_cast<MelokuDocument&>(*this) = std::move(document);
    }

    // Working state.
    bool edited = false;
    QString filePath;
    qint64 lastEditCh = 0;  // document field, not in snapshots
    qint64 ch = 0;          // current part; in snapshots
    double editViewWidth = 0.0;
    qint64 currentLength = 8;
    // The registers of the next batch edit (MelokuRepository::scoreAddRegister,
    // scoreDeleteRegister).
    MelokuScoreList scoreAddList;
    MelokuScoreList scoreDeleteList;
    QList<QPointer<MelokuRectTracker>> trackerList;
    QList<QPointer<MelokuRectTracker>> selectedTrackerList;
    std::optional<qint64> selectedPos;
    std::optional<qint64> selectedRow;
    QList<qint64> selectedRange;  // empty, or [start tick, end tick]
    bool playing = false;
    MelokuSetting setting;
    std::shared_ptr<MelokuChData> copyChData;  // null: nothing copied
    QList<MelokuScorePtr> copyScoreList;
    QList<std::shared_ptr<MelokuData>> historyList;  // oldest first, at most 100
    QPointer<MelokuBoolNotifier> fingeringNotifier;
    // True while playback is still preparing its sound after the play button
    // was pressed (shown once that takes noticeably long); the main window
    // owns it.
    QPointer<MelokuBoolNotifier> preparingNotifier;
    // The horizontal QScrollBar that playback follows (the edit canvas's, or
    // the full-score page's while it is open). Held as a plain QObject so
    // that code without Widgets can read and move it through its "value"
    // property (the offset in pixels, 6 per tick).
    QPointer<QObject> scrollController;
    QPointer<MelokuViewEdit> viewEdit;
    QPointer<MelokuViewPosition> viewPosition;
    QPointer<MelokuViewScore> viewScore;
    QPointer<MelokuViewAllGame> viewAllGame;
    bool shiftPressed = false;
    std::unique_ptr<MelokuMidiPlayInterface> midiPlay;
    QList<NoteSet> fingerNoteList;
    QString version;
    bool welcomeShown = false;
    MelokuImage imageShamisenKateiSuriage;
    MelokuImage imageShamisenKateiSurisage;
    MelokuImage imageTaikoLarge;
    MelokuImage imageNarimonoLarge;
    MelokuImage imageBiwaLarge;
    MelokuImage imageHichirikiLarge;
    MelokuImage imageRyutekiLarge;
    MelokuImage imageShouLarge;
};

using MelokuDataPtr = std::shared_ptr<MelokuData>;
