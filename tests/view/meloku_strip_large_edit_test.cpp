// Edits of hundreds of notes at once (a paste, a cut, a delete of a range,
// and their undos) on a long document read from a file with lyrics, beside a
// second part holding the same notes: the notation strip records again only
// the lines of the stretch the edit reached, not the whole part, and shows
// what recording the part afresh shows; each undo gives back exactly the
// document before its edit, changing only the edited part's events, so that
// the other part's strip records nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "model/repository/meloku_edit_scope.h"
#include "support/waits.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/file_document_page.h"

namespace {

constexpr qint64 kBar = 32;
// More notes than the repository and the journal list one by one.
constexpr qsizetype kNotes = 600;

class StripLargeEdits : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(page.open(QStringLiteral("look/") + QString::fromLatin1(GetParam()) +
                              QStringLiteral(".mlk")));
        // One more part of the edited one's instrument with its notes: its
        // events lie among the edited part's in the list.
        MelokuRepository& repo = page.repo();
        edited = page.data().ch;
        copy = page.data().chList.size();
        {
            const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::once);
            repo.channelAdd(copy, std::make_shared<MelokuChData>(*page.data().chList.at(edited)),
                            QStringLiteral("写し"));
        }
        QList<MelokuScorePtr> copies;
        for (const MelokuScorePtr& e : page.data().scoreList) {
            if (!e || e->ch != edited || e->kind == MelokuScore::kindLyric) continue;
            MelokuNewScorePtr c = e->clone();
            c->ch = copy;
            copies.append(c);
        }
        {
            const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::after);
            repo.addScores(copies);
        }
        repo.changeCh(edited);
        // Long enough that a stretch of kNotes of the part's notes, pasted
        // right behind itself, stays well inside the piece.
        const qsizetype notes = partNotes(0, std::numeric_limits<qint64>::max());
        ASSERT_GT(notes, 0);
        page.lengthen(int(qMax<qsizetype>(8, 4 * kNotes / notes + 2)));
        page.scrollTo(0);
        ASSERT_TRUE(page.rebuilt());
        // Read whole, so that every line is walked: the edits below reach
        // lines far off screen, which record by line only once walked (past
        // the walk an edit records nothing, see the on-demand strip tests).
        ASSERT_TRUE(page.strip() && page.strip()->picture);
        ASSERT_FALSE(page.strip()->picture->ops().isEmpty());
        builds = page.page->buildCount();
    }

    MelokuViewModelEdit& edits() { return MelokuViewModelEdit::provide(*page.page); }
    QString text() { return page.repo().dataSave().join(QLatin1Char('\n')); }

    // The current part's events other than lyrics that start in [from, to).
    qsizetype partNotes(qint64 from, qint64 to) {
        const MelokuData& d = page.data();
        return std::count_if(d.scoreList.cbegin(), d.scoreList.cend(), [&](const auto& e) {
            return e && e->ch == d.ch && e->kind != MelokuScore::kindLyric && e->position >= from &&
                   e->position < to;
        });
    }
    bool select(qint64 from, qint64 to) { return page.selectPartNotes(from, to); }

    // The strip line that holds a tick.
    qsizetype lineOf(qint64 tick) {
        const auto& lines = page.strip()->stripPainter()->stripLines();
        qsizetype k = 0;
        while (k + 1 < lines.size() && lines.at(k + 1).start <= tick) ++k;
        return k;
    }

    // After the edit's turns of the event loop, on the page as it was built:
    // the strip recorded lines of [from, to] alone (and a line to either
    // side: a glyph may read ahead of its line, and a line's end state the
    // next line's start) and shows what a fresh recording shows.
    void expectLinesOf(const char* edit, qint64 from, qint64 to) {
        SCOPED_TRACE(edit);
        ASSERT_TRUE(waits::nextTurn());
        ASSERT_TRUE(waits::nextTurn());
        EXPECT_EQ(page.page->buildCount(), builds) << "the page was built again";
        MelokuViewScoreDraw* strip = page.strip();
        ASSERT_TRUE(strip && strip->stripPainter());
        ASSERT_TRUE(page.repo().scoreLyricsTail()) << "the list lost its form";
        const auto& recorded = strip->lastLinesRecordedAt();
        ASSERT_TRUE(recorded.has_value()) << "the whole part was recorded";
        EXPECT_FALSE(recorded->empty());
        const qsizetype first = lineOf(from) - 1, last = lineOf(to) + 1;
        for (const qsizetype k : *recorded)
            EXPECT_TRUE(k >= first && k <= last)
                << "line " << k << " recorded, outside lines " << first << " to " << last;
        EXPECT_TRUE(page.stripIsFresh());
    }
    // The undo names only the edited part's events of [from, to) as changed,
    // and a strip of the other part records no line for it.
    void undo(const QString& before, const char* edit, qint64 from, qint64 to) {
        SCOPED_TRACE(edit);
        MelokuViewScoreDraw other(page.repo(), int(copy), QPointF(), page.strip()->size());
        other.onLoad();
        ASSERT_FALSE(other.stale());
        const quint64 serial = page.repo().scoreJournal().serial();
        page.page->undo();
        std::vector<MelokuScorePtr> changed;
        MelokuScoreJournal::Unlisted unlisted;
        ASSERT_TRUE(page.repo().scoreJournal().since(serial, changed, unlisted));
        EXPECT_FALSE(changed.empty());
        for (const MelokuScorePtr& e : changed) {
            ASSERT_TRUE(e);
            EXPECT_TRUE(e->ch == edited && e->kind != MelokuScore::kindLyric && e->position >= from &&
                        e->position < to)
                << "part " << e->ch << ", kind " << e->kind << " at " << e->position
                << " named as changed";
        }
        EXPECT_FALSE(unlisted.lyrics);
        for (const auto& [ch, span] : unlisted.parts)
            EXPECT_TRUE(ch == edited && span.first >= from && span.last < to)
                << "part " << ch << " from " << span.first << " to " << span.last
                << " named as changed";
        other.rebuildPicture();
        ASSERT_TRUE(other.lastLinesRecordedAt().has_value())
            << "the other part's strip was recorded whole";
        EXPECT_TRUE(other.lastLinesRecordedAt()->empty())
            << other.lastLinesRecordedAt()->size() << " lines of the other part recorded";
        expectLinesOf(edit, from, to);
        EXPECT_TRUE(text() == before) << edit << ": the undo did not give the document back";
    }

    FileDocumentPage page;
    int builds = 0;
    qint64 edited = 0;  // the part edited
    qint64 copy = 0;    // the part holding its notes, never edited
};

TEST_P(StripLargeEdits, RecordTheLinesOfTheirStretchAndUndoExactly) {
    // Whole bars from an eighth into the piece holding at least kNotes notes.
    const qint64 lastPos = page.repo().getScoreLastPos();
    const qint64 from = (lastPos / 8 / kBar + 1) * kBar;
    qint64 to = from;
    while (to < lastPos && partNotes(from, to) < kNotes) to += kBar;
    ASSERT_GE(partNotes(from, to), kNotes);
    const qint64 span = to - from;
    ASSERT_LT(to + span + 4 * kBar, lastPos) << "the paste would make the sheet longer";

    // Pasted right behind the stretch copied.
    const QString original = text();
    ASSERT_TRUE(select(from, to));
    edits().onEditCopy(true);
    edits().clearSelectedTracker();
    edits().selectedLine(to, std::nullopt);
    ASSERT_TRUE(edits().isPasteEnabled());
    const qsizetype before = page.data().scoreList.size();
    edits().onEditPaste();
    ASSERT_GE(page.data().scoreList.size(), before + kNotes);
    expectLinesOf("paste", to, to + span);
    undo(original, "undo of the paste", to, to + span);

    ASSERT_TRUE(select(from, to));
    edits().onEditCopy(false);
    ASSERT_LE(page.data().scoreList.size(), before - kNotes);
    expectLinesOf("cut", from, to);
    undo(original, "undo of the cut", from, to);

    ASSERT_TRUE(select(to, to + span));
    edits().onEditDelete();
    expectLinesOf("delete", to, to + span);
    undo(original, "undo of the delete", to, to + span);
}

INSTANTIATE_TEST_SUITE_P(Notations, StripLargeEdits,
                         ::testing::Values("koto", "shamisen_bunka", "shakuhachi_kinko", "sanshin",
                                           "narimono"));

}  // namespace
