#pragma once
// The score composer: one notation painter per chosen part, the notation
// strip of one part, and clean-copy pages composed slot by slot from the
// painters' page images with the system furniture of the layout.

#include <QList>
#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/text.h"

class MelokuRepository;

class MelokuPainterScore {
  public:
    // Makes the painter of one part: (part index, repository).
    using Factory =
        std::function<std::unique_ptr<MelokuPainterMusic>(int channel, MelokuRepository* repo)>;
    // Chooses and makes the painter of a part of a notation kind; nullptr for none.
    using Chooser = std::function<std::unique_ptr<MelokuPainterMusic>(int kind, int channel,
                                                                      MelokuRepository* repo)>;

    // Painters register their class for the notation kinds they draw
    // (Def::notationKind of the part: 0..13; the koto painter takes 3 and 4).
    // Returns true, so a painter's source file can register from a static
    // initialiser. A kind without a registered painter gets none.
    static bool registerPainter(int kind, Factory factory);
    // The table of the painters this program draws with (painters.cpp).
    static std::map<int, Factory> builtInPainters();
    static bool hasPainter(int kind);

    MelokuPainterScore(MelokuRepository* repository, QList<int> channels, int layoutKind);

    // Replaces the registry for this composer (tests use fake painters).
    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

    void init(QSize size, bool printMode, const QList<int>& channels);
    void paint(kit::Canvas& canvas, QSize size);

    MelokuRepository* repository;
    QList<int> channels;
    int layoutKind;
    bool printMode = false;
    int page = 0;
    int pageCount = 0;
    int songStartPage = 0;
    int songStartOffset = 0;
    QList<int> songFirstLines;
    bool initialized = false;
    // The edit strip is wanted as its painter's furniture and lines alone,
    // each line recorded when first asked for (a view that shows them line
    // by line): see MelokuPainterBase::setStripOnDemand.
    bool stripOnDemand = false;
    // Pages of rows: the title block the page output writes over the first
    // page's rows, whose room the composer gave them (set by init in print
    // mode when the title is printed).
    std::optional<kit::RowTitleBlock> rowTitle;
    // One entry per entry of channels, in order; null where the part's kind
    // has no painter, so slot l is always painters[l].
    std::vector<std::unique_ptr<MelokuPainterMusic>> painters;

    // Page geometry of the furniture.
    static constexpr int ruleTop = 140;
    static constexpr int bracketTop = 110;
    // Bracketed columns (two parts or more of the column layout) print the
    // parts' names over the first system, at the page's top margin; that
    // system, its heads, bracket and rule stand this much lower than the
    // others', so that its heads have the room the others' have.
    static constexpr int namesRoom = 60;

  private:
    // init's work, the first page's rows set `authorDrop` lower than the
    // title block alone sets them. Returns how much lower still they must
    // stand for their texts to clear the author's line (0: clear).
    int initPainters(QSize size, bool printMode, const QList<int>& channels, int authorDrop);
    void composePage(kit::Canvas& canvas, QSize size);
    // The title block over the first page's rows as the page output writes it.
    kit::RowTitleBlock titleOverRows(const kit::LineGeometry& rows) const;
    // Whether the parts' names stand over the first system (bracketed columns).
    bool namesOverFirstSystem() const;
    std::unique_ptr<MelokuPainterMusic> makePainter(int channel) const;
    int instOf(int channel) const;

    Chooser chooser_;
};
