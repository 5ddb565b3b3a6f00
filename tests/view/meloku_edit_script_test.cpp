// Seeded random edit scripts over documents opened from files as the open
// command opens them, driven through the entry points the user reaches (the
// canvas's pointer events, the canvas and ruler menus with the dialogs they
// open, the edit commands, the part commands, undo, jumps along the piece).
// After every step:
//  - the newest undo snapshot holds exactly the live events;
//  - an undo gives back exactly the document text written when the snapshot
//    it returns to was recorded;
//  - the notation strip shows what recording the current part afresh shows,
//    and the canvas's grid the one the document gives (a marker change is
//    followed in place);
//  - an undo that the canvas and strip follow in place (one of events alone)
//    leaves them as a page built afresh shows them.
// Each document runs its own script as a case of its own.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHash>
#include <QPushButton>
#include <QRandomGenerator>
#include <functional>

#include "core/meloku_doc_change.h"
#include "core/meloku_key_change.h"
#include "model/def/def_instrument.h"
#include "model/document/meloku_scale.h"
#include "model/repository/meloku_edit_scope.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/dialogs/meloku_view_dialog_beat.h"
#include "view/file_document_page.h"
#include "view/modal_dialog_driver.h"
#include "view/panels/meloku_view_edit_scoreinfo_controls.h"

namespace {

struct Script {
    const char* document;  // under tests/data/look
    quint32 seed;
    int steps;
};

void PrintTo(const Script& s, std::ostream* os) {
    *os << s.document << "_" << s.seed;
}

class EditScript : public ::testing::TestWithParam<Script> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(page.open(QStringLiteral("look/") + QString::fromLatin1(GetParam().document) +
                              QStringLiteral(".mlk")));
        rng.seed(GetParam().seed);
        noteSnapshots();
    }

    MelokuRepository& repo() { return page.repo(); }
    MelokuData& data() { return page.data(); }
    MelokuViewModelEdit& edits() { return MelokuViewModelEdit::provide(*page.page); }
    QString text() { return repo().dataSave().join(QLatin1Char('\n')); }
    int pick(int n) { return n <= 0 ? 0 : int(rng.bounded(quint32(n))); }

    // The document text each snapshot stands for: the state after the step
    // that left it newest, or, for one recorded inside a step before it
    // changed anything, the state before the step.
    void noteSnapshots() {
        const QString now = text();
        const auto& history = data().historyList;
        for (qsizetype i = 0; i < history.size(); ++i) {
            const MelokuData* s = history.at(i).get();
            if (texts.contains(s)) continue;
            texts.insert(s, i + 1 == history.size() ? now : before);
            // Kept alive, so that a snapshot made after an old one left the
            // history never takes its address (and its text) over.
            seen.push_back(history.at(i));
        }
        before = now;
    }

    // The current part's boxes on the canvas near some tick (the canvas
    // builds those still waiting there first), or anywhere when none is.
    QList<MelokuRectTracker*> boxes() {
        QList<MelokuRectTracker*> out;
        MelokuViewEdit* edit = data().viewEdit.data();
        if (!edit) return out;
        const qreal x = qreal(someTick() * Def::pxPerTick);
        for (MelokuRectTracker* b : edit->boxesNear(QRectF(x - 600, 0, 1200, 1e6)))
            if (b->score && b->isVisible()) out.append(b);
        if (!out.isEmpty()) return out;
        edit->buildAllBoxes();
        for (const auto& b : data().trackerList)
            if (b && b->score && b->isVisible()) out.append(b);
        return out;
    }
    MelokuRectTracker* someBox() {
        const auto all = boxes();
        return all.isEmpty() ? nullptr : all.at(pick(int(all.size())));
    }
    qint64 someTick() { return qint64(pick(int(repo().getScoreLastPos() / 4) + 16)) * 4; }
    // A palette row that takes a note.
    std::optional<qint64> someRow() {
        const MelokuScale& scale = repo().getScaleData();
        QList<qint64> rows;
        for (qint64 r = 0; r < scale.count; ++r)
            if (scale.valueList.value(r) >= 0 || scale.kindList.value(r) != 0) rows.append(r);
        if (rows.isEmpty()) return std::nullopt;
        return rows.at(pick(int(rows.size())));
    }
    MelokuScorePtr someEventOfPart() {
        QList<MelokuScorePtr> mine;
        for (const MelokuScorePtr& e : data().scoreList)
            if (e && e->ch == data().ch && e->kind != MelokuScore::kindLyric) mine.append(e);
        return mine.isEmpty() ? nullptr : mine.at(pick(int(mine.size())));
    }
    void selectSomeBoxes() {
        edits().clearSelectedTracker();
        for (int k = pick(3); k >= 0; --k)
            if (MelokuRectTracker* b = someBox()) edits().addSelectedTracker(b);
    }
    void selectColumn() {
        const std::optional<qint64> row = someRow();
        edits().selectedLine(someTick(), row);
    }

    // ---- the steps -------------------------------------------------------------

    QString tap() {
        const std::optional<qint64> row = someRow();
        if (!row) return {};
        const QPoint at = FileDocumentPage::cell(someTick(), *row);
        if (page.boxAt(at)) return {};
        page.tap(at);
        return QStringLiteral("tap");
    }
    QString quickDelete() {
        MelokuRectTracker* b = someBox();
        if (!b) return {};
        const QPoint at = b->globalRect().center().toPoint();
        page.tap(at);
        page.clock.advance(100'000);
        page.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        page.mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        return QStringLiteral("quick delete");
    }
    QString drag(bool resize) {
        MelokuRectTracker* b = someBox();
        if (!b) return {};
        const QRectF r = b->globalRect();
        const QPoint from =
            resize ? QPoint(int(r.right()) - 1, int(r.center().y())) : r.center().toPoint();
        if (resize && !b->inResizeZone(QPointF(from) - b->pos())) return {};
        const QPoint by = resize ? QPoint((pick(5) - 2) * 12, 0)
                                 : QPoint((pick(9) - 4) * 24, (pick(5) - 2) * Def::rowHeight);
        page.clock.advance(1'000'000);
        page.mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        page.mouse(QEvent::MouseMove, from + by / 2, Qt::LeftButton);
        page.mouse(QEvent::MouseMove, from + by, Qt::LeftButton);
        page.mouse(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
        return resize ? QStringLiteral("resize") : QStringLiteral("drag");
    }
    QString scoreInfo() {
        const MelokuScorePtr e = someEventOfPart();
        if (!e) return {};
        const qint64 length = QList<qint64>{2, 4, 8, 16}.at(pick(4));
        ScoreInfoEdit(repo(), e, 0, nullptr).apply([&](MelokuScore& s) { s.length = length; });
        return QStringLiteral("score info");
    }
    QString clipboard() {
        switch (pick(4)) {
            case 0:
            case 1:
                selectSomeBoxes();
                if (!edits().isCopyEnabled()) return {};
                edits().onEditCopy(pick(2) == 0);
                return QStringLiteral("copy or cut");
            case 2:
                selectColumn();
                if (!edits().isPasteEnabled()) return {};
                edits().onEditPaste();
                return QStringLiteral("paste");
            default:
                selectSomeBoxes();
                if (!edits().isCopyEnabled()) return {};
                edits().onEditDelete();
                return QStringLiteral("delete");
        }
    }
    // A right click on some cell of the canvas, which marks its column and
    // row and opens the canvas menu there.
    MelokuViewRightMenu* canvasMenu() {
        const std::optional<qint64> row = someRow();
        return page.canvasMenuAt(FileDocumentPage::cell(someTick(), row.value_or(0)));
    }
    QString tuplet() {
        const QString entry = QStringLiteral("%1連符の挿入").arg(QList<int>{3, 5, 6}.at(pick(3)));
        return page.choose(canvasMenu(), entry, {}, false) ? QStringLiteral("tuplet") : QString();
    }
    QString repeat() {
        if (pick(2) == 0) {
            const qint64 start = someTick() / 32 * 32;
            MelokuViewRightMenu* menu = page.rulerMenuAfterDrag(start, start + 32 * (1 + pick(3)));
            // A sanshin part offers a triangle and a circle, the others one sign.
            const QString entry =
                menu && menu->shownLabels().contains(QStringLiteral("繰り返し記号挿入"))
                    ? QStringLiteral("繰り返し記号挿入")
                : pick(2) == 0 ? QStringLiteral("繰り返し記号（△表記）挿入")
                               : QStringLiteral("繰り返し記号（○表記）挿入");
            return page.choose(menu, entry, {}, kMarkers) ? QStringLiteral("repeat") : QString();
        }
        return page.choose(canvasMenu(), QStringLiteral("繰り返し記号削除"), {}, kMarkers)
                   ? QStringLiteral("repeat delete")
                   : QString();
    }
    // The markers through the canvas menu and their dialogs, as the user
    // inserts and deletes them. The views follow them in place, or the page
    // is built again when the sheet changes its length.
    static constexpr FileDocumentPage::Then kMarkers = FileDocumentPage::Then::either;
    QString marker() {
        switch (pick(4)) {
            case 0: {
                const int bpm = 60 + pick(100);
                return page.choose(
                           canvasMenu(), QStringLiteral("テンポ挿入"),
                           [bpm] {
                               whenShown<TempoDialog>([bpm](TempoDialog* d) {
                                   d->tempoSlider()->setRealValue(bpm);
                                   d->okButton()->click();
                               });
                           },
                           kMarkers)
                           ? QStringLiteral("marker")
                           : QString();
            }
            case 1: {
                const int numerator = pick(3);
                return page.choose(
                           canvasMenu(), QStringLiteral("拍子挿入"),
                           [numerator] {
                               whenShown<BeatDialog>([numerator](BeatDialog* d) {
                                   d->numeratorBox()->setCurrentIndex(
                                       std::min(numerator, d->numeratorBox()->count() - 1));
                                   d->okButton()->click();
                               });
                           },
                           kMarkers)
                           ? QStringLiteral("marker")
                           : QString();
            }
            case 2:
                return page.choose(canvasMenu(), QStringLiteral("テンポ削除"), {}, kMarkers)
                           ? QStringLiteral("marker")
                           : QString();
            default:
                return page.choose(canvasMenu(), QStringLiteral("拍子削除"), {}, kMarkers)
                           ? QStringLiteral("marker")
                           : QString();
        }
    }
    QString part() {
        const qint64 parts = data().chList.size();
        const qint64 ch = data().ch;
        switch (pick(5)) {
            case 0: {
                if (parts >= 15) return {};
                auto record = std::make_shared<MelokuChData>(*data().chList.at(pick(int(parts))));
                const MelokuEditScope scope(repo(), MelokuEditScope::Snapshots::once);
                repo().channelAdd(ch + 1, record, QStringLiteral("追加"));
                repo().changeCh(ch + 1);
                break;
            }
            case 1: {
                if (parts <= 1) return {};
                const MelokuEditScope scope(repo(), MelokuEditScope::Snapshots::once);
                repo().channelDelete(ch);
                break;
            }
            case 2: {
                if (parts >= 15) return {};
                // Into a koto, a shamisen or a Western staff.
                const qint64 kind = QList<qint64>{3, 2, 13}.at(pick(3));
                const MelokuEditScope scope(repo(), MelokuEditScope::Snapshots::once);
                repo().channelAdd(
                    parts,
                    std::make_shared<MelokuChData>(MelokuChData{
                        .inst = kind, .subInst = 0, .playInst = 0, .style = 0, .sound = 1}),
                    QStringLiteral("変換"));
                repo().changeCh(parts);
                MelokuDocChange(repo()).melokuChange(ch, parts);
                break;
            }
            case 3:
                if (MelokuKeyChange(repo()).keyChange(ch, pick(7) - 3)) return {};
                break;
            default:
                page.page->showNextPart();
                break;
        }
        return rebuilt() ? QStringLiteral("part") : QString();
    }
    // Undo, followed by the views in place when it changed events alone
    // (checked against the page built afresh), else by a rebuilt page.
    QString undo() {
        if (data().historyList.size() < 2) return {};
        // From a canvas built afresh, so that only the undo is compared.
        if (!rebuilt()) return {};
        const int builds = page.page->buildCount();
        page.page->undo();
        if (!waits::nextTurn() || !waits::nextTurn()) return {};
        if (page.page->buildCount() == builds && page.loaded()) {
            undoFollowed = true;
            stripFollowed = page.stripIsFresh();
            boxesBefore = boxSignatures();
        }
        return rebuilt() ? QStringLiteral("undo") : QString();
    }
    // Every box on the canvas: its event's place, part, kind and length,
    // and where it stands.
    QStringList boxSignatures() {
        QStringList out;
        if (MelokuViewEdit* edit = data().viewEdit.data()) edit->buildAllBoxes();
        for (const auto& b : data().trackerList) {
            if (!b || !b->score) continue;
            const MelokuScore& e = *b->score;
            out.append(QString::asprintf("%lld %lld %lld %lld %lld at %g,%g %gx%g", e.position,
                                         e.ch, e.kind, e.length, e.count, b->pos().x(),
                                         b->pos().y(), b->boundingRect().width(),
                                         b->boundingRect().height()));
        }
        out.sort();
        return out;
    }
    bool rebuilt() {
        edits().clearSelectedTracker();
        return page.rebuilt();
    }

    // A jump of the canvas and strip to some tick: what comes into view is
    // painted (the canvas builds the boxes still waiting there).
    QString jump() {
        page.scrollTo(someTick());
        return QStringLiteral("jump");
    }

    QString step() {
        switch (pick(15)) {
            case 0:
            case 1:
            case 2:
                return tap();
            case 3:
                return quickDelete();
            case 4:
                return drag(false);
            case 5:
                return drag(true);
            case 6:
                return scoreInfo();
            case 7:
            case 8:
                return clipboard();
            case 9:
                return tuplet();
            case 10:
                return repeat();
            case 11:
                return marker();
            case 12:
                return part();
            case 13:
                return jump();
            default:
                return undo();
        }
    }

    static std::string describe(const MelokuScore* e) {
        if (!e) return "none";
        return QString::asprintf("part %lld at %lld, length %lld, %lld pieces, kind %lld", e->ch,
                                 e->position, e->length, e->count, e->kind)
            .toStdString();
    }

    FileDocumentPage page;
    QRandomGenerator rng;
    QHash<const MelokuData*, QString> texts;
    std::vector<std::shared_ptr<MelokuData>> seen;
    QString before;
    // Whether the last undo was followed in place, and how the views were then.
    bool undoFollowed = false;
    bool stripFollowed = false;
    QStringList boxesBefore;
};

TEST_P(EditScript, SnapshotsUndoAndStripStayTrue) {
    int done = 0;
    for (int i = 0; i < GetParam().steps * 4 && done < GetParam().steps; ++i) {
        const qsizetype historyBefore = data().historyList.size();
        undoFollowed = false;
        const QString what = step();
        if (what.isEmpty()) continue;
        ++done;
        ASSERT_TRUE(waits::nextTurn());
        ASSERT_TRUE(waits::nextTurn());
        const std::string where = "step " + std::to_string(i) + " (" + what.toStdString() + ")";

        const auto newest = repo().historyScoreList(data().historyList.size() - 1);
        const auto& live = data().scoreList;
        qsizetype k = 0;
        while (k < live.size() && k < newest.size() && *newest.at(k) == *live.at(k)) ++k;
        ASSERT_TRUE(k == live.size() && k == newest.size())
            << where << ": the newest snapshot differs from the document at event " << k << " ("
            << describe(k < newest.size() ? newest.at(k).get() : nullptr) << " against "
            << describe(k < live.size() ? live.at(k).get() : nullptr) << ")";

        if (what == QStringLiteral("undo")) {
            ASSERT_LT(data().historyList.size(), historyBefore) << where;
            const auto it = texts.constFind(data().historyList.last().get());
            ASSERT_NE(it, texts.constEnd()) << where;
            ASSERT_EQ(text().toStdString(), it.value().toStdString())
                << where << ": undo gave back another document";
            if (undoFollowed) {
                ASSERT_TRUE(stripFollowed)
                    << where << ": the strip following the undo differs from the part afresh";
                ASSERT_EQ(boxesBefore.join(QLatin1Char('\n')).toStdString(),
                          boxSignatures().join(QLatin1Char('\n')).toStdString())
                    << where << ": the canvas following the undo differs from the canvas afresh";
            }
            before = text();
        } else {
            noteSnapshots();
        }
        ASSERT_TRUE(page.stripIsFresh())
            << where << ": the strip differs from the part recorded afresh";
        ASSERT_TRUE(page.gridIsFresh())
            << where << ": the canvas's grid differs from the one the document gives";
    }
    EXPECT_GT(done, GetParam().steps / 2);
}

// Every notation, each document with its own seed.
const Script kScripts[] = {
    {"shamisen_bunka", 1, 120},
    {"koto", 2, 120},
    {"taishou", 3, 120},
    {"shinobue", 4, 100},
    {"koto17", 5, 100},
    {"biwa", 6, 100},
    {"hichiriki", 7, 100},
    {"ryuteki", 8, 100},
    {"shou", 9, 100},
    {"narimono", 10, 100},
    {"taiko", 11, 100},
    {"sanshin", 12, 100},
    {"western_staff", 13, 100},
    {"shakuhachi_kinko", 14, 100},
    {"shakuhachi_tozan", 15, 100},
    {"shamisen_katei_koto", 16, 100},
    {"shamisen_kensei", 17, 100},
    {"shamisen_aoyanagi", 18, 100},
    {"koto_marks", 19, 100},
    {"shamisen_katei", 20, 100},
};

INSTANTIATE_TEST_SUITE_P(Documents, EditScript, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<Script>& info) {
                             return std::string(info.param.document) + "_seed" +
                                    std::to_string(info.param.seed);
                         });

}  // namespace
