#pragma once
// A painter whose pages' texts (lyrics, comments, tempos, time signatures,
// tuning names) are placed by the layout step (page_layout.h) among the
// shapes it declares, and drawn where they were placed, rather than set
// among the ink already drawn. The page pipeline asks a painter for this
// side by a cast: a painter opts in by deriving from it too.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

struct MelokuTuning;

namespace kit::layout {
class PageLayout;
struct TextRequest;
}  // namespace kit::layout
struct MelokuComment;

class MelokuLaidOutPages {
  public:
    virtual ~MelokuLaidOutPages() = default;

    // Declares into `layout` what page `page` holds before its texts are
    // placed: the notes' glyphs, marks and brackets, the rules, bar lines
    // and furniture (called once the notes are drawn).
    virtual void declareShapes(kit::layout::PageLayout& layout, int page) const = 0;
    // Adjusts the request of a text set in printed line `line`: its
    // candidates, floor, lines, lane and paper (default: the style's spot,
    // half the labels' size at the least, a comment in up to three lines,
    // the whole line as its lane).
    virtual void adjustTextRequest(kit::layout::TextRequest& request, int line) const {
        Q_UNUSED(request);
        Q_UNUSED(line);
    }
    // Adjusts further the request of `comment` (after adjustTextRequest):
    // where a notation writes a comment by what it names (its line, its
    // colour). Default: nothing more.
    virtual void adjustCommentRequest(kit::layout::TextRequest& request, int line,
                                      const MelokuComment& comment) const {
        Q_UNUSED(request);
        Q_UNUSED(line);
        Q_UNUSED(comment);
    }

    // The text a later tuning writes on the pages, placed by the layout
    // step (empty: none), given the notation's name of it; nullopt where
    // the notation draws the label itself, set down as the ink-placed
    // labels are.
    virtual std::optional<QString> tuningText(const MelokuTuning& tuning,
                                              const QString& name) const {
        Q_UNUSED(tuning);
        return name;
    }
    // Whether a note's glyph group is fitted into its column as it is
    // drawn (below a repeat sign opening its bar, ending with the column).
    virtual bool notesFittedToColumns() const { return false; }

    // The layout of each page as the last create placed it: the shapes the
    // page tests check.
    const QList<std::shared_ptr<kit::layout::PageLayout>>& pageLayouts() const {
        return pageLayouts_;
    }
    // How far down its column printed line `line` may set ink, in px from
    // the column's top (the room the line cutter had for it, or the line's
    // own length where a bar longer than that stands alone), while the
    // pages are built.
    qreal columnRoomOf(int line) const { return columnRooms_.value(line); }

    // Set by the page pipeline.
    void setPageLayouts(QList<std::shared_ptr<kit::layout::PageLayout>> layouts) {
        pageLayouts_ = std::move(layouts);
    }
    void setColumnRooms(QList<qreal> rooms) { columnRooms_ = std::move(rooms); }

  private:
    QList<std::shared_ptr<kit::layout::PageLayout>> pageLayouts_;
    QList<qreal> columnRooms_;
};
