#pragma once
// The painter contract and the base every notation painter derives from.
//
// MelokuPainterMusic is what the score composer calls. MelokuPainterBase
// holds the fields every painter keeps and runs the two pipelines once for
// every notation: the strip, recorded line by line so that an edit records
// again only the lines it reached, and the pages, cast off into lines and
// slots with one walk over the events. A painter gives its NotationStyle row
// and overrides only the hooks its notation needs (drawNote, drawMark, the
// furniture, its walk state), keeping only its own notation rules.

#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "model/repository/meloku_score_journal.h"
#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/line_cutter.h"
#include "view_sheet_music/kit/notation_style.h"
#include "view_sheet_music/kit/page_set.h"
#include "view_sheet_music/kit/song_paginator.h"
#include "view_sheet_music/kit/text.h"

class MelokuRepository;
struct MelokuData;
struct MelokuScore;
struct MelokuTuning;
using MelokuScorePtr = std::shared_ptr<const MelokuScore>;

namespace kit {
class TimeGrid;
}

// Where a tick lies in the print layout: x ticks into line `line`, whose
// page coordinate is y (a column's left edge or a row's top) on page `page`.
// line is -1 (and x, y 0) when no line starts at or before the tick.
struct MelokuLinePoint {
    qint64 x = 0;
    qint64 y = 0;
    int line = -1;
    int page = 0;
};

// What a painter carries from one event of its walk to the next (the note
// before, a run of strokes), held as a value: the strip keeps it at the start
// of each line, so one line can be recorded again without the lines before.
class MelokuEventState {
  public:
    virtual ~MelokuEventState() = default;
    virtual bool same(const MelokuEventState& other) const = 0;
};
using MelokuEventStatePtr = std::shared_ptr<const MelokuEventState>;

// A painter's state held as a value of a type with ==.
template <typename T>
class MelokuEventStateOf final : public MelokuEventState {
  public:
    explicit MelokuEventStateOf(T v) : value(std::move(v)) {}
    bool same(const MelokuEventState& other) const override {
        const auto* o = dynamic_cast<const MelokuEventStateOf*>(&other);
        return o && o->value == value;
    }
    // The value of a state of this type; null for a state of another type.
    static const T* valueIn(const MelokuEventState& state) {
        const auto* o = dynamic_cast<const MelokuEventStateOf*>(&state);
        return o ? &o->value : nullptr;
    }
    T value;
};

class MelokuPainterMusic {
  public:
    virtual ~MelokuPainterMusic() = default;

    // Builds the edit strip (printMode false) or the print pages.
    virtual void create(QSize size, bool printMode, const QList<int>& channels, int channel) = 0;
    // Draws the edit strip, rebuilt from the document.
    virtual void paint(kit::Canvas& canvas, QSize size) = 0;
    // Copies one line of a page onto a composed page.
    virtual void paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) = 0;
    virtual MelokuLinePoint realPos(qint64 tick) const = 0;

    // Read by the composer after create.
    virtual int getScoreHeightPaper() const = 0;
    virtual int getPrintRows() const = 0;
    virtual void setPrintRows(int rows) = 0;
    virtual int getPageCount() const = 0;
    virtual int getSongStartPage() const = 0;
    virtual int getSongStartOffset() const = 0;
    virtual QList<int> getSongFirstLines() const = 0;
    // The printed lines' geometry: the composer walks its slots from it.
    virtual kit::LineGeometry lineGeometry() const = 0;
    // The labels a page's column at `position` could not hold anywhere clear
    // of its texts and glyphs, in the order of their ticks: the composer
    // writes them at the column's head, above it.
    virtual QStringList headLabels(int page, int position) const {
        Q_UNUSED(page);
        Q_UNUSED(position);
        return {};
    }
};

class MelokuPainterBase : public MelokuPainterMusic {
  public:
    // How printed lines are copied onto a composed page.
    enum class LineForm {
        Columns,  // (src, 0, w, page height) -> (dst, 150)
        Rows,     // (0, src, page width, w) -> (270, dst + 150)
    };
    static constexpr int composedTop = 150;   // lines move this far down on a composed page
    static constexpr int composedLeft = 270;  // rows move this far right

    MelokuPainterBase(int channel, MelokuRepository* repository, int scoreHeightPaper,
                      LineForm form);
    // A painter on the shared pipeline: its style row gives the geometry.
    MelokuPainterBase(int channel, MelokuRepository* repository, const kit::NotationStyle& style);

    void create(QSize size, bool printMode, const QList<int>& channels, int channel) override;
    void paint(kit::Canvas& canvas, QSize size) override;
    void paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) override;
    MelokuLinePoint realPos(qint64 tick) const override;

    int getScoreHeightPaper() const override { return scoreHeightPaper; }
    int getPrintRows() const override { return printRows; }
    void setPrintRows(int rows) override { printRows = rows; }
    int getPageCount() const override { return pageCount; }
    int getSongStartPage() const override { return songStartPage; }
    int getSongStartOffset() const override { return songStartOffset; }
    QList<int> getSongFirstLines() const override { return songFirstLines; }
    kit::LineGeometry lineGeometry() const override;
    QStringList headLabels(int page, int position) const override;
    // The composer sets its pages' first system `px` lower than the others:
    // each part's first printed line is then that much shorter. Kept apart
    // from the line geometry, which a painter may set again at every create.
    void setFirstSystemDrop(int px) { firstSystemDrop_ = px; }
    int firstSystemDrop() const { return firstSystemDrop_; }
    // On rows, the composer sets the first page's rows `px` lower where the
    // title block above them needs the room: the first-page offset of the
    // line geometry grows by it.
    void setFirstPageDrop(int px) { firstPageDrop_ = px; }

    // The part opens (closes) every system: it is the first (last) of the
    // parts composed together, or drawn alone.
    bool isFirstPart() const;
    bool isLastPart() const;

    // --- Text routines (see text.h) ---
    // Column family.
    void textDraw(const QString& text, kit::Canvas& canvas, QPointF offset, int fontSize) const;
    void textDrawVertical(const QString& text, kit::Canvas& canvas, QPointF offset,
                          int fontSize) const;
    void textDrawCursive(const QString& text, kit::Canvas& canvas, QPointF offset, int fontSize,
                         qreal squeeze) const;
    // Row family.
    void textDrawRow(const QString& text, kit::Canvas& canvas, QPointF offset, int fontSize) const;
    kit::TextFrame textFrame() const { return {size, printMode}; }

    // --- Line tables ---
    // Records a printed line: its first tick, page coordinate and page.
    void addLine(qint64 startTick, int position, int page);
    // The page that holds a tick's line (0 when no line holds it).
    int pageOfTick(qint64 tick) const { return realPos(tick).page; }
    // This part's slot within each system: the (last) position of channel in
    // channels, 0 when channels is empty (the part then counts alone).
    int ownSlot() const;
    // Parts per system: the length of channels, at least 1.
    int partCount() const;

    // --- Pages ---
    // A new white print page; songFirstLines gets its 0. Returns its index.
    int newPage(QSize pageSize = kit::PageSet::portrait);
    // Adds pages until page `index` exists (a slot walk that opened pages).
    void ensurePage(int index, QSize pageSize = kit::PageSet::portrait);
    // Takes a song layout: its start, and a page for each page it added.
    void placeSong(const kit::SongLayout& layout, QSize pageSize = kit::PageSet::portrait);

    // What the last create was given and built, for the composer, the views
    // and the tools (the painter itself keeps them in its fields).
    MelokuRepository* getRepository() const { return repository; }
    int getChannel() const { return channel; }
    bool isPrintMode() const { return printMode; }
    const QList<int>& getChannels() const { return channels; }
    QSize getSize() const { return size; }
    const kit::PageSet& getPages() const { return pages; }
    // Where the furniture of page `page` ends among its ops (the notes'
    // follow), once the pages' lines are laid out.
    qsizetype furnitureEndOf(int page) const { return furnitureEnds_.value(page, 0); }
    // The canvas of page `page` for what the painter's own layout helpers
    // draw on its behalf; nullptr when the page does not exist.
    kit::Canvas* pageCanvas(int page);
    const QList<qint64>& getLineStartTicks() const { return lineStartTicks; }
    // Where a printed line ends: the next line's first tick, or `last` after
    // the last line (the printed end, unless the caller knows another).
    qint64 lineEndTick(int line, qint64 last) const {
        return line + 1 < lineStartTicks.size() ? lineStartTicks.at(line + 1) : last;
    }
    qint64 lineEndTick(int line) const { return lineEndTick(line, printedEnd_); }
    const QList<int>& getLinePositions() const { return linePositions; }
    const QList<int>& getLinePages() const { return linePages; }

    // Cuts the line picture (the whole part as one line, tick 0 at its
    // start, at the geometry's px a tick) into lines of whole bars, places
    // each into the part's next slot (starting the pages), records the line
    // tables and printRows. Returns the walker as the last line left it.
    kit::SlotWalker layOutLines(const kit::Recording& line, const QList<qint64>& bars,
                                const kit::LineGeometry& geometry);
    // The same for lines already cut.
    kit::SlotWalker layOutLines(const kit::Recording& line, const QList<kit::PrintLine>& lines,
                                const kit::LineGeometry& geometry);
    // Reserves room for the song text after the music when it is printed.
    void reserveSong(const kit::SlotWalker& walker, const kit::LineGeometry& geometry);

    // Draws a drawing made for the printed line that holds `tick` (at its
    // place on the page) onto `page` so that its ink ends with the line's
    // room (down a column, the column's end): what a line's last beat sets
    // past it stays whole in the part's own slot, clear of the frame.
    // Down a column it moves up only into the paper the ink before it leaves
    // free, and what still runs past is squeezed along the column from the
    // drawing's own top, so that it never lands on the notes before it.
    // Below a repeat sign opening its bar it begins after the sign, moved
    // down into the stretch of its ticks (up to `until`) and squeezed from
    // its bottom where that stretch has no room.
    void placeInLine(kit::Canvas& page, const kit::Recording& drawing, qint64 tick,
                     qint64 until = -1) const;
    // The page and printed line of a column whose closing furniture a
    // drawing fitted to its end keeps clear of; and the tick the drawing
    // stands at, whose bar a repeat may close before the column's end.
    struct ColumnClose {
        int page = -1;
        int line = -1;
        qint64 tick = -1;
    };
    // Moves (and if need be squeezes) what `page` draws next so that
    // `drawing`'s ink, set down a column that runs from `top`, ends by `end`
    // and before the sign closing the column's last bar (`close`), paper
    // kept before it.
    void fitToColumn(kit::Canvas& page, const kit::Recording& drawing, qreal top, qreal end,
                     const ColumnClose& close) const;
    // Where the furniture closing the column's last bar (a repeat's end
    // sign: its blocks and dots, not the lines across) begins down the
    // column between device x `left` and `right`; infinity where none does.
    // Where a repeat ends with the bar of `close.tick` down the column, the
    // sign closing that bar.
    qreal closingFurniture(const kit::Canvas& page, const ColumnClose& close, qreal left,
                           qreal right) const;
    // Where the sign of a repeat that the column of `p` opens at or before
    // p's tick (its block, line across and dots) ends down the column;
    // minus infinity where none does. Across the whole column, or only what
    // of it stands between device x `left` and `right`.
    qreal openingFurniture(const kit::Canvas& page, const MelokuLinePoint& p) const;
    qreal openingFurniture(const kit::Canvas& page, const MelokuLinePoint& p, qreal left,
                           qreal right) const;
    // The stretches of column `line` (on page `page`, drawn on `canvas`)
    // that the signs of repeats opening and closing bars in it span, across
    // the whole column: a text set down it keeps clear of them.
    QList<QRectF> repeatSignSpans(const kit::Canvas& canvas, int page, int line) const;
    // Moves (and if need be squeezes) what `page` draws next so that
    // `drawing`'s ink at `p` begins below the sign opening its bar, paper
    // kept after it, and ends before the ticks from `until` on where it can.
    // False where the drawing stands clear of any such sign as it is.
    bool fitBelowOpening(kit::Canvas& page, const kit::Recording& drawing, const MelokuLinePoint& p,
                         qint64 until) const;
    // The filled blocks and dots that page `page`'s furniture draws on
    // `canvas` with their tops in [from, to) down the column, between device
    // x `left` and `right`; with `across` only what runs across the column
    // (no longer along it than across), its lines too.
    QList<QRectF> furnitureBlocks(const kit::Canvas& canvas, int page, qreal from, qreal to,
                                  qreal left, qreal right, bool across) const;
    // A note's own text on the pages (a koto note's 唱歌), written down its
    // column from `point` (the vertical routine's) at `px`: the layout step
    // places it among the lyrics, after those of its tick, nearest that
    // point within its tick's stretch (up to the next lyric), else in its
    // column, at half its size at the least. Drawn there outside the walk.
    void noteText(kit::Canvas& canvas, qint64 tick, const QString& text, QPointF point, int px);

    // One text at a spot from an anchor, in the one convention of the
    // pipeline: horizontal on the strip and on rows, set downwards on columns
    // (inside the page walk whole in the event's column, when the style
    // keeps texts there).
    void textAt(kit::Canvas& canvas, const QString& text, QPointF anchor, kit::TextSpot spot,
                int fontSize) const;

    // The strip, recorded line by line: each entry holds the events that
    // start in its stretch of bars, drawn over the furniture
    // (stripFurniture()); pages.picture(0) is the two put together, as the
    // last whole recording left them.
    struct StripLine {
        qint64 start = 0;
        qint64 ticks = 0;
        kit::Recording recording;
        // The walk's state where the line starts (the painter's own and the
        // base's), when the strip can be recorded again a line at a time.
        std::optional<qint64> lastNoteTick;
        MelokuEventStatePtr state;
        bool hasState = false;
        // The events drawn in the line (this part's and every lyric).
        std::vector<const MelokuScore*> drawn;
        // The last tick whose events of the part the line's drawing read
        // beyond its own (a glyph that depends on the note after it); -1
        // when it read none.
        qint64 reach = -1;
        // False while the line waits to be recorded on demand (its recording
        // is then empty).
        bool recorded = true;
        // The device x its drawing's ops reach (counting those with width
        // and height); left > right when none.
        std::pair<qreal, qreal> ink{1, 0};
    };
    const QList<StripLine>& stripLines() const { return stripLines_; }
    // The strip's whole furniture as createScore recorded it; empty when
    // the strip is recorded on demand (then recordStripFurniture).
    const kit::Recording& stripFurniture() const { return stripFurniture_; }
    // Records the strip's whole furniture again from the document as it is
    // now: on the strip the repeat signs are furniture, which no line's walk
    // reads, so a change of the repeats records this alone.
    const kit::Recording& recordStripFurniture();
    // The whole furniture as last recorded, recorded now when none is kept
    // (on demand, or after forgetStripFurniture).
    const kit::Recording& wholeStripFurniture();
    // The repeats changed: the whole furniture kept is out of date.
    void forgetStripFurniture() { stripFurnitureKept_ = false; }
    // The furniture cut for a view that records it as it comes into view:
    // the marks at the ticks of strip line k (from its start to the next
    // line's; line 0 from tick 0, the last line on to every later tick), and
    // the spans apart (FurnitureParts). Drawn in order over a white ground,
    // the marks of every line and then the spans put down the pixels of the
    // whole furniture.
    kit::Recording stripMarksOfLine(qsizetype k);
    kit::Recording stripSpans();
    // The device x span that the marks of line k may reach: its stretch and
    // a margin of kMarksReach px either side.
    static constexpr qreal kMarksReach = 128;
    std::pair<qreal, qreal> stripMarksInk(qsizetype k) const;
    // Lets the page go that the last whole recording put together from the
    // furniture and the lines (a view that shows the lines keeps no copy).
    void dropStripPage() { pages.clear(); }
    // On demand: the edit strip is wanted as its furniture and lines alone,
    // each line recorded when it is first asked for (ensureStripLine). create
    // then leaves its page blank instead of putting the whole part together
    // once more, and walks no line yet: as the walk goes on (walkStripTo) it
    // keeps each line's start state, reach and ink span, so that any line
    // can be recorded later exactly as a whole recording would have.
    // paint always records and puts the strip together.
    void setStripOnDemand(bool onDemand) { stripOnDemand_ = onDemand; }
    // Records strip line k if create left it for later. False when it
    // cannot (the event list has lost the form the line walk needs): then
    // record the strip whole. Only right while the document is as at the
    // last recording or line update.
    bool ensureStripLine(qsizetype k);
    // Lets go the recording of walked line k: it waits again, to be
    // recorded anew by ensureStripLine (from the state kept at its start,
    // so with the same operations while the document stays as it is).
    void forgetStripLine(qsizetype k);
    // On demand the walk goes through the lines in order only as far as
    // it is asked to: lines [0, stripWalked()) are walked (their start
    // state, reach and ink span known) and line stripWalked() holds the
    // state it starts from. An edit past the walk records nothing: those
    // lines are walked from the document as it then stands.
    qsizetype stripWalked() const { return stripWalked_; }
    // Walks the lines up to line `end` (not included). False when it cannot
    // (as ensureStripLine).
    bool walkStripTo(qsizetype end);
    // Walks the lines whose drawing may reach device x or before it.
    bool walkStripPast(qreal x);
    // The device x span line k's drawing reaches: its ink span once it is
    // walked; before, everything from kUnwalkedReach px before its start on
    // (no drawing reaches further back from its line's start).
    static constexpr qreal kUnwalkedReach = 1024;
    std::pair<qreal, qreal> stripLineInk(qsizetype k) const;
    // The recordings of the lines not walked yet, from stripWalked() on,
    // walked and recorded aside: the walk stays where it was (for checks).
    std::vector<kit::Recording> stripRestAside();
    // Whether the last updateStripLines passed over lines not walked yet.
    bool lastUpdatePassedWalk() const { return updatePassedWalk_; }
    // Strip line k's recording, made as ensureStripLine makes it, but
    // without keeping it: a line that waited goes on waiting (for checks
    // that must not change what a view records when). None when it cannot.
    std::optional<kit::Recording> stripLineAside(qsizetype k);
    // False: the strip's walk goes through the event list as it stands, in
    // one pass, and no line can be recorded again alone (what the line walk
    // must always equal).
    bool walkByLine = true;
    // Records again, after an edit, the strip lines that the changed events
    // (added, removed or changed ones; a line holds an event before and after
    // its change) reach, and the lines after them as long as the walk's state
    // at a line's start comes out different; the other lines stay as they
    // were, unless their drawing read, ahead, the ticks of a changed event
    // (their reach). The time signatures, the part and the strip's size must
    // be as at the last whole recording (the tempos and repeats need not:
    // no line's walk reads them, see recordStripFurniture). Returns the lines recorded again, or
    // nothing when it cannot tell (the painter's walk keeps state that is not
    // a value, the list is not made of ordered stretches, or a changed event
    // of this strip lies in no line before the edit nor in the list now):
    // then record the strip whole. An empty answer means no changed event
    // reaches the strip.
    // `unlisted` adds the changed events that are not listed, by where they
    // stood before and after their changes: the lines of those stretches of
    // ticks (this part's and the lyrics') are recorded again.
    std::optional<std::vector<qsizetype>> updateStripLines(
        const std::vector<MelokuScorePtr>& changed,
        const MelokuScoreJournal::Unlisted& unlisted = {});

  protected:
    // The fields every painter keeps.
    MelokuRepository* repository;  // the document holder (not owned)
    int channel;                   // the part drawn
    bool printMode = false;        // the last create built pages
    QList<int> channels;           // parts composed together, in composing order
    int pageCount = 0;             // pages built
    int printRows = 0;             // slots walked, other parts' slots included
    // The pictures and their rasters: pages.picture(i) is page i's recording
    // (in edit mode the one strip), pages.image(i) its raster, made when first asked for.
    kit::PageSet pages;
    int scoreHeightPaper;          // a line's extent across the time axis on paper
    int songStartPage = 0;         // page on which the song text starts
    int songStartOffset = 0;       // where on that page it starts
    QList<int> songFirstLines;     // per page: 0, or the first song line on it
    QSize size;                    // the size given to the last create
    QList<qint64> lineStartTicks;  // first tick of each printed line
    QList<int> linePositions;      // each line's x (column) or y (row) on its page
    QList<int> linePages;          // each line's page

    // The edit strip: store size, draw the strip into pages (one page). A
    // painter with a style row gets the shared pipeline; others override.
    virtual void createScore(QSize size);
    // The print pages; a painter that is never printed leaves this empty.
    virtual void createPicture(QSize size);

    // --- Hooks of the shared pipeline ---
    // The strip's furniture under the events (default: the grey beat lines,
    // and the style's row furniture when it has one), in two parts: the marks
    // that stand at ticks, drawn only at the ticks the grid's window holds
    // (the strip view records them line by line as they come into view), and
    // the spans: the few rules that run the strip's whole length and the
    // repeat signs. The whole furniture is both over the whole grid, in one
    // drawing; what covers the whole strip at once goes with it alone.
    struct FurnitureParts {
        bool ticks = true;
        bool spans = true;
        bool whole() const { return ticks && spans; }
    };
    virtual void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                                    FurnitureParts parts);
    // The furniture of the whole part as one printed line (bar marks,
    // repeat signs), tick 0 at its start, before it is cut into lines.
    // (default: the style's row furniture, when it has one).
    virtual void drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid);
    // Called before each event walk (strip and pages).
    virtual void beginEvents() {}
    // Called before one strip line's events, list entries [first, end), are
    // walked again; the state at the line's start is then set. A painter
    // whose beginEvents gathers facts per tick from the whole list may
    // gather them from these entries alone (a tick's events share a line).
    virtual void beginLineEvents(qsizetype first, qsizetype end) {
        Q_UNUSED(first);
        Q_UNUSED(end);
        beginEvents();
    }
    // The painter's own walk state as a value (none: it keeps none), and
    // setting it back.
    virtual MelokuEventStatePtr eventState() const { return nullptr; }
    virtual void setEventState(const MelokuEventState& state) { Q_UNUSED(state); }
    // A walk state made of a painter's fields (std::tie of them), and
    // setting those fields back from one.
    template <typename... T>
    static MelokuEventStatePtr fieldsState(const std::tuple<T&...>& fields) {
        using Value = std::tuple<std::remove_const_t<T>...>;
        return std::make_shared<MelokuEventStateOf<Value>>(Value(fields));
    }
    template <typename... T>
    static void setFields(std::tuple<T&...> fields, const MelokuEventState& state) {
        using Value = std::tuple<std::remove_const_t<T>...>;
        if (const Value* value = MelokuEventStateOf<Value>::valueIn(state)) fields = *value;
    }
    // Inside drawNote: the note starts on the tick of the part's previous
    // note event (a chord note, which cipher notations set higher).
    bool chordNote() const { return chordNote_; }
    // Inside a hook of the event walk: the index in the document's event
    // list of the event being drawn (-1 outside a walk).
    qsizetype walkIndex() const { return walkIndex_; }
    // Inside the strip's walk: the drawing of the event being drawn read
    // the part's events at `tick`, ahead of it (a glyph decided by the
    // note that follows). A line whose drawing read ahead is recorded again
    // when an event at a tick it read changes; a painter that reads ahead
    // and does not say so breaks the strip's line update.
    void readAhead(qint64 tick) { lineReach_ = std::max(lineReach_, tick); }
    // One note event of the part. anchor: strip (x of its tick, the strip's
    // middle line); a row (x of its tick, the row's top); a column (the
    // column's left edge, y of its tick). unit: px a tick.
    virtual void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                          qreal unit) {
        Q_UNUSED(canvas);
        Q_UNUSED(event);
        Q_UNUSED(anchor);
        Q_UNUSED(unit);
    }
    // A tie of the part (default: the style row's curve, when it has ties).
    virtual void drawTie(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor, qreal unit);
    // Any other event of the part (breath marks, alternative notes and the
    // like), at its anchor; anchor and unit as for a note.
    virtual void drawMark(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                          qreal unit) {
        Q_UNUSED(canvas);
        Q_UNUSED(event);
        Q_UNUSED(anchor);
        Q_UNUSED(unit);
    }
    // The name of a tuning change of this part; empty draws nothing.
    virtual QString tuningName(qint64 tuning) const {
        Q_UNUSED(tuning);
        return {};
    }
    // How far along the time axis the pages move a lyric from its spot
    // (`spot`, at `fontSize`) to keep it clear of the part's own glyphs
    // there (default: not at all).
    virtual qreal lyricShift(const MelokuScore& lyric, const kit::TextSpot& spot,
                             int fontSize) const {
        Q_UNUSED(lyric);
        Q_UNUSED(spot);
        Q_UNUSED(fontSize);
        return 0;
    }
    // How far along and across the pages move a lyric from its spot
    // (default: along by lyricShift only).
    virtual kit::TextSpot lyricMove(const MelokuScore& lyric, const kit::TextSpot& spot,
                                    int fontSize) const {
        return {lyricShift(lyric, spot, fontSize), 0};
    }
    // The size the pages set a lyric at, its line's size being `fontSize`
    // (default: that size).
    virtual int lyricSize(const MelokuScore& lyric, int fontSize) const {
        Q_UNUSED(lyric);
        return fontSize;
    }
    // Whether a page's lyrics are set once the part's notes are all drawn,
    // so that they move clear of the notes of their own tick and later
    // ones (default: in the list's order, among the notes).
    virtual bool lyricsAfterNotes() const { return false; }
    // The rules of printed column `line` that a text set down it keeps
    // clear of as it does of the repeat signs (device px): where a
    // notation's texts stand in boxes, the boxes' rules (default: none).
    virtual QList<QRectF> textRules(int line) const {
        Q_UNUSED(line);
        return {};
    }
    // More rules of printed column `line` that the tempos, time signatures
    // and tuning names set down it keep clear of, where the comments need
    // not (default: none).
    virtual QList<QRectF> labelRules(int line) const {
        Q_UNUSED(line);
        return {};
    }
    // Whether a label that its search set across a rule of its column (a
    // bar line, a repeat's bar) takes instead the nearest place beside its
    // bar between the rules, smaller where it must: where the rules are a
    // column's bars alone, a bar's rule through a tempo cuts it in two
    // (default: it stays across).
    virtual bool labelsStayBetweenRules() const { return false; }
    // Whether a label set down a column stands half an em of its own apart
    // from what `op` (a page's op drawn by the notes) writes where the two
    // stand in one lane: a figure of the notes (a tuplet's count) that the
    // label's own figures would read on into, "♩＝116" over "3" read as
    // "1163" (default: none).
    virtual bool labelsStandApartFrom(const kit::CanvasOp& op) const {
        Q_UNUSED(op);
        return false;
    }
    // The forms a label or comment set down printed column `line` may take
    // to stand whole inside one box between the column's rules, best first:
    // each drawn where it stands across the column, at the text's own place
    // along it. Where a notation gives some, its tempos, time signatures and
    // tuning names all take the first form that a box near their bar holds,
    // else the nearest box of the column that holds one; a comment that no
    // place holds in one line at any of its sizes takes the first form that
    // one holds (default: none).
    virtual QList<kit::Recording> boxForms(const kit::Recording& text, int line) const {
        Q_UNUSED(text);
        Q_UNUSED(line);
        return {};
    }
    // A comment of the part (default: its text at the style's comment spot).
    virtual void drawComment(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                             const kit::NotationStyle::Texts& texts);

    // One tuning change of this part at its anchor (default: its name at
    // the style's tuning spot).
    virtual void drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                            const kit::NotationStyle::Texts& texts);

    void setLineGeometry(const kit::LineGeometry& geometry);
    // Draws from here on by another style row: its texts' spots and its
    // line geometry (and so its line form), as the constructor's row does.
    // For a part whose own setting chooses among rows, read at each create.
    void setStyle(const kit::NotationStyle& style);
    // The last tick of the pages being built, where the last printed line
    // ends (set before the line furniture is drawn).
    qint64 printedEnd() const { return printedEnd_; }
    // The pages' bar starts, then the printed end (set before the events
    // are walked).
    const QList<qint64>& printedBars() const { return pageBars_; }
    const kit::NotationStyle* style_ = nullptr;
    // The width of one printed line as paintPicture copies it.
    virtual int lineWidth() const { return scoreHeightPaper; }

    LineForm lineForm;
    // Paper the comments and labels set down a column keep from its sides,
    // where the column is ruled there.
    qreal textPaperFromSides = 0;
    // The lines the notes drew on page `pageIndex` (a tuplet's bracket, a
    // hold's line) that meet `area`, each as the block its ink fills.
    QList<QRectF> notesLines(const kit::Recording& page, int pageIndex, const QRectF& area) const;

  private:
    void stripEvents(const MelokuData& data, const QList<qint64>& bars);
    // The strip's furniture on its white ground.
    kit::Recording furnitureOf(const kit::TimeGrid& grid);
    // Stretches [first, end) of the event list, each in order of position:
    // the whole list when it is in order, or a first stretch followed by
    // stretches of lyrics alone (a document read from a file keeps its
    // lyrics at the end; the walk's state passes through the first stretch
    // only). None when the list is not of this form.
    using Entries = std::vector<std::pair<qsizetype, qsizetype>>;
    std::optional<Entries> walkStretches(const QList<MelokuScorePtr>& list) const;
    // The entries of strip line k's events within each stretch.
    Entries lineEntries(const QList<MelokuScorePtr>& list, const Entries& stretches,
                        qsizetype k) const;
    // Whether the event is in the list, looked up in each stretch.
    bool listHolds(const QList<MelokuScorePtr>& list, const Entries& stretches,
                   const MelokuScore* event) const;
    // The strip line holding a tick: the last one starting at or before it.
    qsizetype stripLineOf(qint64 tick) const;
    // Records strip line k from its entries, starting from the state stored
    // with it (restore) or storing the state it starts from; without keep
    // it only walks the line (state, reach and ink span, no recording).
    void recordStripLine(const MelokuData& data, qsizetype k, const Entries& entries, bool restore,
                         bool keep = true);
    void saveLineState(StripLine& line) const;
    bool sameLineState(const StripLine& a, const StripLine& b) const;
    // Walks the events once onto the pages, then sets down what waits aside.
    void pageEvents(const MelokuData& data, const kit::TimeGrid& grid);
    // The page walk's state and steps (painter_page.cpp).
    struct PageWalk;
    // The walk under way, while the pages' events are walked.
    PageWalk* walk_ = nullptr;
    void walkEvent(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor, qreal unit,
                   const kit::NotationStyle::Texts& texts, bool lyrics);

    std::optional<kit::LineGeometry> geometry_;
    // During the page walk: where the line that holds the event being drawn
    // starts and ends along the time axis (no line: end before start).
    qreal walkLineStart_ = 0;
    qreal walkLineEnd_ = -1;
    // A label of a column page, drawn aside and set down the column clear of
    // the notes and texts once they are drawn (or at the column's head).
    struct PendingLabel {
        int page = 0;
        int line = 0;
        qint64 tick = 0;
        kit::Recording drawing;
    };
    void placeLabels(QList<PendingLabel>& labels);
    // Sets a boxed label down its lane whole between the rules `ruled` of
    // its column (`column`: its extent along time) in the first of its
    // `forms` that a box within `near` px of its place holds, else in the
    // first that the nearest box holds, else in the nearest box of another
    // lane of the column that holds one: where its ink then stands, nothing
    // where no box holds any.
    std::optional<QRectF> placeInBox(kit::Canvas& page, const QList<kit::Recording>& forms,
                                     const QRectF& column, const QList<QRectF>& ruled, qreal near);
    // repeatSignSpans of column `line` on page `page` as the page's
    // furniture draws them, worked out once for every text set down it.
    const QList<QRectF>& signSpansOf(int page, int line);
    std::map<std::pair<int, int>, QList<QRectF>> signSpans_;
    struct HeadLabel {
        int page = 0;
        int position = 0;
        qint64 tick = 0;
        QString text;
    };
    QList<HeadLabel> headLabels_;
    // Where the labels set in a notation's box forms stand, by page: a later
    // one keeps apart from them, as from a comment.
    QList<std::pair<int, QRectF>> setLabels_;
    qint64 printedEnd_ = 0;  // the pages' last tick, where the last line ends
    // The pages' bar starts, and how many ops of each page its furniture
    // drew before the events.
    QList<qint64> pageBars_;
    QList<qsizetype> furnitureEnds_;
    int firstSystemDrop_ = 0;
    int firstPageDrop_ = 0;
    // How far printed line `line` runs along the time axis, in px.
    qreal lineLength(int line) const;
    // How far down its column printed line `line` may set ink, in px: the
    // room the line cutter had for it, or the line's own length where a
    // bar longer than that stands alone.
    qreal columnRoom(int line) const;
    std::optional<qint64> lastNoteTick_;
    bool stripOnDemand_ = false;
    qsizetype stripWalked_ = 0;
    bool updatePassedWalk_ = false;
    bool chordNote_ = false;
    qsizetype walkIndex_ = -1;
    qint64 lineReach_ = -1;
    QList<StripLine> stripLines_;
    kit::Recording stripFurniture_;
    // The time grid of the last strip recording.
    std::shared_ptr<const kit::TimeGrid> stripGrid_;
    bool stripFurnitureKept_ = false;
    // The window of ticks of strip line k's marks.
    std::pair<qint64, qint64> stripMarksWindow(qsizetype k) const;
    // The strip line each drawn event lies in, and its tick when drawn (an
    // event moved in place has left it since).
    struct DrawnAt {
        qsizetype line = 0;
        qint64 tick = 0;
    };
    std::unordered_map<const MelokuScore*, DrawnAt> drawnLine_;
    // Adds to `dirty` the lines whose drawing read ahead as far as `tick`.
    void addReachingLines(std::vector<qsizetype>& dirty, qint64 tick) const;
};
