// What a view of one part walks: the list indexes of the part's own events
// and of every lyric, which the repository keeps between changes of the list.
// Whatever changed the list (an open, edits, parts added, deleted and
// renumbered, undo past a part change), they are those a walk of the list
// finds, for every part.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/meloku_repository.h"
#include "model/meloku_score.h"

namespace {

MelokuNewScorePtr event(qint64 ch, qint64 position, qint64 kind) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = ch;
    e->position = position;
    e->length = 8;
    e->kind = kind;
    if (kind == MelokuScore::kindLyric)
        e->kashiList.append(MelokuKashi{.text = QStringLiteral("あ")});
    if (kind == MelokuScore::kindComment)
        e->commentList.append(MelokuComment{.text = QStringLiteral("c")});
    return e;
}

// By a walk of the list.
std::vector<qsizetype> walked(const MelokuRepository& repo, qint64 ch) {
    std::vector<qsizetype> out;
    const auto& list = repo.getData().scoreList;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i)->kind == MelokuScore::kindLyric || list.at(i)->ch == ch) out.push_back(i);
    return out;
}

void expectEveryPartAsWalked(const MelokuRepository& repo) {
    const qint64 parts = repo.getData().chList.size();
    // One part beyond the last one too: it shows the lyrics alone.
    for (qint64 ch = 0; ch <= parts; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(repo.shownIndexes(ch), walked(repo, ch));
        const std::vector<qsizetype>* kept = repo.keptShownIndexes(ch);
        ASSERT_TRUE(kept) << "found, they are not kept";
        EXPECT_EQ(*kept, walked(repo, ch));
    }
}

// A document of several parts with a comment of each part and lyrics on two
// lines at every bar, written out and read back: the file puts the lyrics
// behind every other event.
QString documentText() {
    MelokuRepository source;
    QList<MelokuScorePtr> events;
    for (qint64 bar = 0; bar < 24; ++bar) {
        const qint64 at = bar * 32;
        for (qint64 ch = 0; ch < source.getData().chList.size(); ++ch)
            events.append(event(ch, at + 8 * (ch % 3), MelokuScore::kindComment));
        events.append(event(0, at, MelokuScore::kindLyric));
        events.append(event(1, at + 16, MelokuScore::kindLyric));
    }
    source.addScores(events);
    return source.dataSave().join(QLatin1Char('\n'));
}

TEST(RepositoryShownIndexes, StayThoseOfAWalkThroughEveryChangeOfTheList) {
    MelokuRepository repo;
    ASSERT_TRUE(repo.dataOpen(documentText()));
    ASSERT_TRUE(repo.scoreLyricsTail().has_value()) << "the lyrics are not kept behind the rest";
    const auto& list = repo.getData().scoreList;
    ASSERT_GT(list.size(), 200);
    expectEveryPartAsWalked(repo);

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a note added", [&] { repo.addScore(event(2, 100, MelokuScore::kindNote)); }},
        {"a lyric added", [&] { repo.addScore(event(1, 40, MelokuScore::kindLyric)); }},
        {"a note moved to another part",
         [&] {
             MelokuScorePtr e;
             for (const MelokuScorePtr& x : list)
                 if (x->ch == 4 && x->kind != MelokuScore::kindLyric) e = x;
             repo.scoreReplace(e, [](MelokuScore& s) { s.ch = 5; });
         }},
        {"a note removed",
         [&] {
             MelokuScorePtr e;
             for (const MelokuScorePtr& x : list)
                 if (x->ch == 3 && x->kind != MelokuScore::kindLyric) e = x;
             repo.scoreDeleteRegister(e);
             repo.scoreEditExecute();
         }},
        {"a part added in front (the others renumbered)",
         [&] {
             repo.channelAdd(0, std::make_shared<MelokuChData>(*repo.getData().chList.at(2)),
                             QStringLiteral("new"));
             repo.saveHistory();
         }},
        {"a part deleted (the later ones renumbered)",
         [&] {
             repo.channelDelete(3);
             repo.saveHistory();
         }},
        {"undo of the deletion", [&] { repo.undo(); }},
        {"undo past the part added", [&] { repo.undo(); }},
        {"opened again", [&] { ASSERT_TRUE(repo.dataOpen(documentText())); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Asked before the change, so that what was kept for the list before
        // would be handed out if it were trusted.
        for (qint64 ch = 0; ch < repo.getData().chList.size(); ++ch) (void)repo.shownIndexes(ch);
        step.change();
        EXPECT_EQ(repo.keptShownIndexes(0), nullptr) << "kept across a change of the list";
        expectEveryPartAsWalked(repo);
    }
}

}  // namespace
