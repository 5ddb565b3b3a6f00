// An event whose record lists were written and emptied again goes into the
// file, and comes back from it, exactly as one whose lists were never written.

#include <gtest/gtest.h>

#include "meloku_doc_test_util.h"
#include "model/repository/meloku_repository.h"
#include "support/record_list_fields.h"
#include "support/score_list_access.h"

using namespace doctest;

namespace {

TEST(MelokuDocRecordLists, AListSetAndEmptiedAgainWritesAndReadsAsNeverWritten) {
    MelokuRepository repo;
    buildSakura(repo);
    MelokuData& d = repo.getData();
    const QStringList plain = repo.dataSave();
    MelokuRepository plainRead;
    ASSERT_TRUE(plainRead.dataOpen(plain.join(u'\n')));
    const auto fields = recordlistfields::everyListField();
    // The koto note, the rest and the lyric of the document in turn.
    for (qsizetype i = 0; i < d.scoreList.size(); ++i) {
        const MelokuScorePtr original = d.scoreList.at(i);
        for (size_t k = 0; k < fields.size(); ++k) {
            SCOPED_TRACE(QStringLiteral("event %1, %2 emptied by way %3")
                             .arg(i)
                             .arg(QString::fromUtf8(fields[k].name))
                             .arg(k % 4)
                             .toStdString());
            // Its own list is set once more and emptied; the event then
            // gets back the records it had.
            auto e = std::make_shared<MelokuScore>(*original);
            const MelokuScore had = *original;
            fields[k].set(*e);
            fields[k].empty(*e, int(k % 4));
            e->kotoList = had.kotoList;
            e->kashiList = had.kashiList;
            ASSERT_EQ(*e, had);
            writable(d.scoreList)[i] = e;
            repo.touchAllScores();
            const QStringList saved = repo.dataSave();
            EXPECT_EQ(saved, plain);
            MelokuRepository reopened;
            ASSERT_TRUE(reopened.dataOpen(saved.join(u'\n')));
            expectSameDocument(plainRead.getData(), reopened.getData());
        }
        writable(d.scoreList)[i] = original;
        repo.touchAllScores();
    }
}

}  // namespace
