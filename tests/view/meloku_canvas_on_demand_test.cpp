// The edit canvas of a long document builds its note boxes as they come into
// view. Whatever the user does after the canvas is built anew (a document
// opened from a file, a part switch, an undo that restores the whole page):
// jumps, a tap, a rubber band, a ruler range, copy, cut, paste, a drag, a
// deletion, undo and a range over the whole piece, the boxes found over the
// range acted on, the boxes selected (in their order) and the document left
// are those of the same script on a canvas whose boxes were all built first.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "model/document/meloku_scale.h"
#include "model/repository/meloku_edit_scope.h"
#include "view/canvas/meloku_selection_area.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/file_document_page.h"

namespace {

enum class BuiltBy { open, partSwitch, wholeUndo };

struct Case {
    const char* document;  // under tests/data/look
    BuiltBy builtBy;
    int copies = 8;  // the piece made this many times as long
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.document << "_" << int(c.builtBy);
}

constexpr qint64 kBar = 32;

QString signature(const MelokuRectTracker& b) {
    const MelokuScore& e = *b.score;
    return QString::asprintf("%lld %lld %lld %lld %lld piece %lld at %g,%g %gx%g%s", e.position,
                             e.ch, e.kind, e.length, e.count, b.pieceIndex, b.pos().x(),
                             b.pos().y(), b.size().width(), b.size().height(),
                             b.selected ? " selected" : "");
}

class CanvasOnDemand : public ::testing::TestWithParam<Case> {
  protected:
    // What one run saw, step by step.
    struct Run {
        QStringList log;
        // Whether boxes still waited before the range over the whole piece.
        bool waitedToTheEnd = false;
    };

    // Opens the document made long, brings the canvas up as the case says
    // (with every box built at once when `eager`) and runs the script.
    Run run(bool eager) {
        Run out;
        FileDocumentPage page;
        EXPECT_TRUE(page.open(QStringLiteral("look/") + QString::fromLatin1(GetParam().document) +
                              QStringLiteral(".mlk")));
        page.lengthen(GetParam().copies);
        page.scrollTo(0);
        switch (GetParam().builtBy) {
            case BuiltBy::open: {
                QTemporaryDir dir;
                const QString path = dir.filePath(QStringLiteral("long.mlk"));
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(page.repo().dataSave().join(QLatin1Char('\n')).toUtf8());
                file.close();
                EXPECT_TRUE(page.page->viewModel().openFile(path));
                break;
            }
            case BuiltBy::partSwitch:
                break;
            case BuiltBy::wholeUndo: {
                EXPECT_TRUE(page.rebuilt());
                {
                    const MelokuEditScope scope(page.repo(), MelokuEditScope::Snapshots::after);
                    page.repo().tempoAdd(std::make_shared<MelokuTempo>(
                        MelokuTempo{.position = 4 * kBar, .bpm = 90}));
                }
                page.page->undo();
                break;
            }
        }
        EXPECT_TRUE(page.rebuilt());
        MelokuViewEdit* edit = page.data().viewEdit.data();
        if (!edit) {
            ADD_FAILURE() << "no canvas";
            return out;
        }
        if (eager) edit->buildAllBoxes();
        EXPECT_EQ(edit->hasWaitingBoxes(), !eager) << "a long piece's boxes off screen wait";
        script(page, eager, out);
        return out;
    }

    void script(FileDocumentPage& page, bool eager, Run& out) {
        MelokuViewModelEdit& edits = MelokuViewModelEdit::provide(*page.page);
        const qint64 last = page.repo().getScoreLastPos();
        const qint64 mid = last / 2 / kBar * kBar;
        // Far right, but where an edit never makes the sheet longer.
        const qint64 end = qMax<qint64>(mid + 8 * kBar, (last / kBar - 4) * kBar);
        const qreal height = page.repo().getScaleData().count * Def::rowHeight;
        const auto area = [&](qint64 from, qint64 to) {
            return QRectF(qreal(from * Def::pxPerTick), 0, qreal((to - from) * Def::pxPerTick),
                          height);
        };
        // The document, the selection in its order and the boxes found over
        // the range acted on, in theirs.
        const auto note = [&](const char* step, QRectF acted) {
            MelokuViewEdit* edit = page.data().viewEdit.data();
            if (!edit) {
                out.log.append(QString::fromLatin1(step) + QStringLiteral(": no canvas"));
                return;
            }
            if (eager) edit->buildAllBoxes();  // a page built again builds them all as well
            out.log.append(QString::fromLatin1(step) + QStringLiteral(" document: ") +
                           page.repo().dataSave().join(QLatin1Char('|')));
            QStringList selected;
            for (const auto& b : page.data().selectedTrackerList)
                if (b && b->score) selected.append(signature(*b));
            out.log.append(QString::fromLatin1(step) + QStringLiteral(" selected: ") +
                           selected.join(QLatin1Char('|')));
            QStringList found;
            for (MelokuRectTracker* b : edit->boxesNear(acted))
                if (b->score) found.append(signature(*b));
            out.log.append(QString::fromLatin1(step) + QStringLiteral(" found: ") +
                           found.join(QLatin1Char('|')));
        };
        const auto band = [&](QPoint from, QPoint to) {
            page.clock.advance(1'000'000);
            page.mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
            page.mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
            page.mouse(QEvent::MouseMove, to, Qt::LeftButton);
            page.mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        };
        const auto turn = [&] { EXPECT_TRUE(waits::nextTurn() && waits::nextTurn()); };

        // A jump to the middle, a note tapped in.
        page.scrollTo(mid);
        turn();
        if (const auto at = page.emptyCellAt(mid + 8)) page.tap(*at);
        turn();
        note("tap", area(mid, mid + kBar));

        // A rubber band over four bars, copied, pasted four bars on.
        if (const auto from = page.emptyCellAt(mid - 2 * kBar))
            band(*from, QPoint(int((mid + 2 * kBar) * Def::pxPerTick), int(height) - 2));
        note("band", area(mid - 2 * kBar, mid + 2 * kBar));
        edits.onEditCopy(true);
        edits.selectedLine(mid + 4 * kBar, std::nullopt);
        edits.onEditPaste();
        turn();
        note("paste", area(mid + 4 * kBar, mid + 8 * kBar));

        // A range on the ruler, cut.
        page.rulerMenuAfterDrag(mid - 6 * kBar, mid - 3 * kBar);
        page.closeMenus();
        note("ruler range", area(mid - 6 * kBar, mid - 3 * kBar));
        edits.onEditCopy(false);
        turn();
        note("cut", area(mid - 6 * kBar, mid - 3 * kBar));

        // A jump to the end, a note dragged a row down and on by a beat.
        page.scrollTo(end);
        turn();
        MelokuRectTracker* dragged = nullptr;
        if (MelokuViewEdit* edit = page.data().viewEdit.data())
            for (MelokuRectTracker* b : edit->boxesNear(area(end, end + 2 * kBar)))
                if (b->score && b->score->kind != MelokuScore::kindLyric && b->pieces() == 1) {
                    dragged = b;
                    break;
                }
        if (dragged) {
            const QPoint from = dragged->globalRect().center().toPoint();
            const QPoint to = from + QPoint(8 * Def::pxPerTick, Def::rowHeight);
            page.clock.advance(1'000'000);
            page.mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
            page.mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
            page.mouse(QEvent::MouseMove, to, Qt::LeftButton);
            page.mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        }
        turn();
        note("drag", area(end - kBar, end + 3 * kBar));

        // A rubber band over the last bars, deleted.
        if (const auto from = page.emptyCellAt(end + kBar))
            band(*from, QPoint(int((end + 3 * kBar) * Def::pxPerTick), int(height) - 2));
        note("band at the end", area(end + kBar, end + 3 * kBar));
        edits.onEditDelete();
        turn();
        note("delete", area(end + kBar, end + 3 * kBar));

        // Two undos, followed in place.
        for (int i = 0; i < 2; ++i) {
            page.page->undo();
            turn();
            EXPECT_TRUE(waits::until([&] { return page.loaded(); }));
            note("undo", area(end - kBar, end + 3 * kBar));
        }
        page.scrollTo(mid);
        turn();
        note("undo seen in the middle", area(mid - 6 * kBar, mid + 8 * kBar));

        // A range over the whole piece on the ruler selects every box.
        if (MelokuViewEdit* edit = page.data().viewEdit.data())
            out.waitedToTheEnd = edit->hasWaitingBoxes();
        page.rulerMenuAfterDrag(0, last);
        page.closeMenus();
        note("whole range", area(0, last));
        EXPECT_FALSE(page.data().selectedTrackerList.isEmpty());
    }
};

TEST_P(CanvasOnDemand, ActsAsACanvasWithEveryBoxBuilt) {
    const Run eager = run(true);
    const Run lazy = run(false);
    ASSERT_FALSE(eager.log.isEmpty());
    EXPECT_TRUE(lazy.waitedToTheEnd) << "every box was built before it was needed";
    ASSERT_EQ(lazy.log.size(), eager.log.size());
    for (qsizetype i = 0; i < eager.log.size(); ++i)
        ASSERT_EQ(lazy.log.at(i).toStdString(), eager.log.at(i).toStdString());
}

// Back at a part, the canvas takes up the plan of the boxes it made before
// while nothing it shows changed (another part's note added, removed or
// moved), and works it out afresh when something did (a note of the part
// added or deleted, a lyric); either way the boxes it shows on screen, after
// a scroll and over the whole piece are those of a canvas built afresh, and a
// deletion far from the screen, of a box built or still waiting, and its undo
// leave what a canvas built afresh shows.
class CanvasBackToAPart : public ::testing::TestWithParam<const char*> {};

// Where two views' boxes first differ (empty when they do not): the view,
// the box and the two.
std::string firstDifference(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const QStringList x = a.value(i).split(QLatin1Char('|'));
        const QStringList y = b.value(i).split(QLatin1Char('|'));
        for (qsizetype k = 0; k < qMax(x.size(), y.size()); ++k)
            if (x.value(k) != y.value(k))
                return QString::asprintf("view %lld box %lld: ", i, k).toStdString() +
                       x.value(k).toStdString() + " / " + y.value(k).toStdString();
    }
    return {};
}

TEST_P(CanvasBackToAPart, ShowsTheBoxesOfACanvasBuiltAfresh) {
    FileDocumentPage page;
    ASSERT_TRUE(page.open(QStringLiteral("look/") + QString::fromLatin1(GetParam()) +
                          QStringLiteral(".mlk")));
    page.lengthen(8);
    const qint64 part = page.data().ch;
    {
        const MelokuEditScope scope(page.repo(), MelokuEditScope::Snapshots::once);
        page.repo().channelAdd(page.data().chList.size(),
                               std::make_shared<MelokuChData>(*page.data().chList.at(part)),
                               QStringLiteral("other"));
    }
    const qint64 other = page.data().chList.size() - 1;
    page.repo().changeCh(part);
    page.scrollTo(0);
    ASSERT_TRUE(page.rebuilt());
    MelokuViewModelEdit& edits = MelokuViewModelEdit::provide(*page.page);
    const qint64 last = page.repo().getScoreLastPos();
    const qint64 mid = last / 2 / kBar * kBar;
    const qreal height = page.repo().getScaleData().count * Def::rowHeight;
    const int screen = page.page->editCanvasScrollView()->viewport()->width();
    const auto area = [&](qint64 from, qreal width) {
        return QRectF(qreal(from * Def::pxPerTick), 0, width, height);
    };
    // The boxes on screen at the start, in the middle and at the end, then
    // over the whole piece.
    const auto seen = [&] {
        QStringList out;
        for (const qint64 at : {qint64(0), mid, qMax<qint64>(0, last - 4 * kBar)}) {
            page.scrollTo(at);
            EXPECT_TRUE(waits::nextTurn());
            QStringList found;
            for (MelokuRectTracker* b : page.data().viewEdit->boxesNear(area(at, screen)))
                found.append(signature(*b));
            out.append(found.join(QLatin1Char('|')));
        }
        QStringList all;
        for (MelokuRectTracker* b :
             page.data().viewEdit->boxesNear(area(0, qreal(last + 64) * Def::pxPerTick)))
            all.append(signature(*b));
        out.append(all.join(QLatin1Char('|')));
        page.scrollTo(0);
        return out;
    };
    // What a canvas built afresh shows, its plan worked out anew.
    const auto afresh = [&] {
        edits.boxPlans.clear();
        EXPECT_TRUE(page.rebuilt());
        return seen();
    };
    const auto switchTo = [&](qint64 ch) {
        page.repo().changeCh(ch);
        return page.rebuilt();
    };
    const auto notesOf = [&](qint64 ch, qint64 from) -> MelokuScorePtr {
        for (const MelokuScorePtr& e : page.data().scoreList)
            if (e->ch == ch && e->kind == MelokuScore::kindNote && e->position >= from) return e;
        return nullptr;
    };
    MelokuScorePtr otherNote;
    enum class Away { nothing, otherAdded, otherMoved, otherDeleted, ownAdded, ownDeleted, lyric };
    const struct {
        const char* what;
        Away away;
        bool planKept;
    } steps[] = {{"nothing", Away::nothing, true},
                 {"a note of the other part added", Away::otherAdded, true},
                 {"that note moved", Away::otherMoved, true},
                 {"that note deleted", Away::otherDeleted, true},
                 {"a note of the part added", Away::ownAdded, false},
                 {"a note of the part deleted", Away::ownDeleted, false},
                 {"a lyric added", Away::lyric, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const MelokuBoxPlan* before = page.data().viewEdit->boxPlan();
        ASSERT_TRUE(before);
        ASSERT_TRUE(switchTo(other));
        switch (step.away) {
            case Away::nothing:
                break;
            case Away::otherAdded: {
                MelokuNewScorePtr note = notesOf(part, mid)->clone();
                note->ch = other;
                otherNote = note;
                page.repo().addScore(note);
                break;
            }
            case Away::otherMoved:
                edits.scoreReset(otherNote, edits.rowOf(*otherNote, 0), 0,
                                 [](MelokuScore& e) { e.position += 8; });
                break;
            case Away::otherDeleted:
                edits.deleteScores({otherNote});
                break;
            case Away::ownAdded: {
                MelokuNewScorePtr note = notesOf(part, mid)->clone();
                note->position += 2;
                page.repo().addScore(note);
                break;
            }
            case Away::ownDeleted:
                edits.deleteScores({notesOf(part, mid)});
                break;
            case Away::lyric: {
                auto lyric = std::make_shared<MelokuScore>();
                lyric->kind = MelokuScore::kindLyric;
                lyric->ch = part;
                lyric->position = mid + 4;
                lyric->kashiList.append(MelokuKashi{QStringLiteral("つき")});
                page.repo().addScore(lyric);
                break;
            }
        }
        ASSERT_TRUE(switchTo(part));
        EXPECT_EQ(page.data().viewEdit->boxPlan() == before, step.planKept);
        EXPECT_TRUE(page.data().viewEdit->hasWaitingBoxes());
        const QStringList lazy = seen();
        EXPECT_EQ(firstDifference(lazy, afresh()), "");
    }

    // A note far behind the screen deleted as a double click does, its box
    // built (found once) or still waiting, then undone.
    for (const bool built : {true, false}) {
        SCOPED_TRACE(built ? "box built" : "box waiting");
        ASSERT_TRUE(switchTo(other));
        ASSERT_TRUE(switchTo(part));
        page.scrollTo(last - 4 * kBar);
        ASSERT_TRUE(waits::nextTurn());
        MelokuViewEdit* edit = page.data().viewEdit.data();
        const auto listed = [&](const MelokuScorePtr& e) {
            for (const auto& b : page.data().trackerList)
                if (b && b->score == e) return true;
            return false;
        };
        // The first note from a quarter of the piece on whose box waits, or
        // the one there with its box built.
        MelokuScorePtr far = notesOf(part, mid / 2 / kBar * kBar);
        ASSERT_TRUE(far);
        if (built) edit->boxesNear(area(far->position, 1));
        while (!built && far && listed(far)) far = notesOf(part, far->position + 1);
        ASSERT_TRUE(far);
        ASSERT_EQ(listed(far), built);
        {
            const MelokuEditScope scope(page.repo(), MelokuEditScope::Snapshots::after);
            edits.deleteScores({far});
            edit->removeTrackers({far});
        }
        for (const auto& b : page.data().trackerList)
            EXPECT_TRUE(!b || b->score != far) << "a box of the deleted note stays listed";
        const QStringList lazy = seen();
        EXPECT_EQ(firstDifference(lazy, afresh()), "");
        page.page->undo();
        ASSERT_TRUE(waits::until([&] { return page.loaded(); }));
        // A box built later takes the palette of the screen it is built
        // at (a tuning change on the way), and the undo followed in place
        // gives the note back a box made last: the rows and the order are
        // left out here.
        const auto withoutRows = [](QStringList views) {
            static const QRegularExpression row(QStringLiteral(",[-0-9.]+ "));
            for (QString& view : views) {
                QStringList boxes = view.replace(row, QStringLiteral(" ")).split(QLatin1Char('|'));
                boxes.sort();
                view = boxes.join(QLatin1Char('|'));
            }
            return views;
        };
        const QStringList undone = withoutRows(seen());
        EXPECT_EQ(firstDifference(undone, withoutRows(afresh())), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Notations, CanvasBackToAPart,
                         ::testing::Values("koto", "sanshin", "shamisen_bunka", "narimono"));

// The boxes far from the last paint are let go and built again when they
// come back into view: over the whole piece the canvas then shows what a
// canvas built afresh shows, in the same order, also after the undo of a
// note whose box was let go; a selected box far off stays.
class CanvasLetsGoOfFarBoxes : public ::testing::TestWithParam<const char*> {};

TEST_P(CanvasLetsGoOfFarBoxes, BuildsThemAgainAsAFreshCanvasDoes) {
    FileDocumentPage page;
    ASSERT_TRUE(page.open(QStringLiteral("look/") + QString::fromLatin1(GetParam()) +
                          QStringLiteral(".mlk")));
    page.lengthen(32);
    page.scrollTo(0);
    ASSERT_TRUE(page.rebuilt());
    MelokuViewModelEdit& edits = MelokuViewModelEdit::provide(*page.page);
    const qint64 last = page.repo().getScoreLastPos();
    const qreal height = page.repo().getScaleData().count * Def::rowHeight;
    const qreal screen = page.page->editCanvasScrollView()->viewport()->width();
    // Past the kept stretch and the group of boxes that reaches into it.
    const qreal far = screen + MelokuViewEdit::kKeepAround + 8192;
    ASSERT_GT(qreal(last) * Def::pxPerTick, far + 4 * screen) << "the piece reaches past the kept";
    const QRectF whole(0, 0, qreal(last + 64) * Def::pxPerTick, height);
    const auto all = [&] {
        QStringList out;
        for (MelokuRectTracker* b : page.data().viewEdit->boxesNear(whole))
            out.append(signature(*b));
        return out;
    };
    MelokuViewEdit* edit = page.data().viewEdit.data();
    ASSERT_TRUE(edit);
    // A note added far off by a tap (its box is built at once), to be undone
    // while its box is let go.
    const qsizetype events = page.data().scoreList.size();
    for (qint64 row = 0; row < page.repo().getScaleData().count; ++row) {
        for (qreal x = far + 2 * screen; x < far + 3 * screen; x += Def::pxPerTick) {
            const QPointF at(x + 3, qreal(row * Def::rowHeight + Def::rowHeight / 2));
            if (!edit->boxesNear(QRectF(at, QSizeF(1, 1))).isEmpty()) continue;
            page.clock.advance(1'000'000);
            edit->addScoreByTap(at);
            break;
        }
        if (page.data().scoreList.size() > events) break;
    }
    ASSERT_EQ(page.data().scoreList.size(), events + 1) << "a note was added far off";
    ASSERT_TRUE(waits::nextTurn());
    edit = page.data().viewEdit.data();
    ASSERT_TRUE(edit);
    edits.clearSelectedTracker();
    edit->buildAllBoxes();
    const qsizetype built = page.data().trackerList.size();
    MelokuRectTracker* kept = nullptr;
    for (MelokuRectTracker* b : edit->boxesNear(QRectF(far, 0, screen, height)))
        if (!kept && b->score->kind != MelokuScore::kindLyric) kept = b;
    ASSERT_TRUE(kept);
    edits.addSelectedTracker(kept);
    const QPointer<MelokuRectTracker> keptBox(kept);

    const qsizetype letGo = edit->releaseFarBoxes(0, screen).boxes;
    EXPECT_GT(letGo, 0);
    EXPECT_EQ(page.data().trackerList.size(), built - letGo);
    EXPECT_TRUE(edit->hasWaitingBoxes());
    EXPECT_TRUE(waits::nextTurn());
    ASSERT_TRUE(keptBox) << "a selected box stays";
    EXPECT_TRUE(keptBox->selected);

    edits.clearSelectedTracker();
    page.page->undo();
    ASSERT_EQ(page.data().scoreList.size(), events) << "the note was undone";
    ASSERT_TRUE(waits::nextTurn());
    edit = page.data().viewEdit.data();
    ASSERT_TRUE(edit);
    const QStringList shown = all();
    EXPECT_FALSE(edit->hasWaitingBoxes());
    edits.boxPlans.clear();
    ASSERT_TRUE(page.rebuilt());
    EXPECT_EQ(firstDifference(shown, all()), "");
}

INSTANTIATE_TEST_SUITE_P(Notations, CanvasLetsGoOfFarBoxes,
                         ::testing::Values("koto", "narimono", "shou"));

// A long piece whose boxes were all built (as after scrolling it through)
// lets go of the far ones a moment after the next frame, not before, and in
// slices, each within the bound that keeps it inside a frame, until only
// the boxes about the screen are left.
TEST(CanvasLetGo, ALongPieceBuiltWholeLetsGoInSlicesAfterTheNextFrame) {
    FileDocumentPage page;
    ASSERT_TRUE(page.open(QStringLiteral("look/narimono.mlk")));
    page.lengthenToBars(5000);
    page.scrollTo(0);
    ASSERT_TRUE(page.rebuilt());
    page.clock.advance(MelokuViewEdit::kReleaseAfterMs * 1000);
    MelokuViewEdit* edit = page.data().viewEdit.data();
    ASSERT_TRUE(edit);
    edit->buildAllBoxes();
    const qsizetype built = page.data().trackerList.size();
    std::vector<qsizetype> slices;
    QObject::connect(edit, &MelokuViewEdit::farBoxesLetGo,
                     [&](qsizetype events) { slices.push_back(events); });

    page.canvas()->repaint();
    page.clock.advance(MelokuViewEdit::kReleaseAfterMs * 1000 - 1);
    EXPECT_TRUE(slices.empty()) << "let go inside the frame";
    EXPECT_EQ(page.data().trackerList.size(), built);
    page.clock.advance(1);
    ASSERT_GT(slices.size(), 1u) << built << " boxes";
    for (std::size_t i = 0; i < slices.size(); ++i)
        EXPECT_LE(slices[i], MelokuViewEdit::kReleasePerSlice) << "slice " << i;
    EXPECT_TRUE(edit->hasWaitingBoxes());
    // Nothing far is left: a let-go now finds nothing more.
    const qreal screen = page.page->editCanvasScrollView()->viewport()->width();
    EXPECT_EQ(edit->releaseFarBoxes(0, screen).boxes, 0);
    EXPECT_FALSE(edit->boxesNear(QRectF(0, 0, screen, 1000)).isEmpty()) << "those on screen stay";
}

const Case kCases[] = {
    {"koto", BuiltBy::open, 8},           {"shamisen_bunka", BuiltBy::partSwitch, 8},
    {"narimono", BuiltBy::wholeUndo, 8},  {"shakuhachi_kinko", BuiltBy::open, 8},
    {"sanshin", BuiltBy::partSwitch, 32}, {"shou", BuiltBy::wholeUndo, 8},
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* const by[] = {"Open", "PartSwitch", "WholeUndo"};
    return std::string(info.param.document) + "_" + by[int(info.param.builtBy)];
}

INSTANTIATE_TEST_SUITE_P(Notations, CanvasOnDemand, ::testing::ValuesIn(kCases), caseName);

}  // namespace
