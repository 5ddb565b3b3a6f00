#pragma once
// Documents the editing benchmarks share: the start-up parts plus one of
// every other kind (15 parts), filled on a regular grid.

#include <QtGlobal>
#include <memory>

#include "bench_main.h"
#include "model/document/meloku_data.h"
#include "model/meloku_repository_test_util.h"
#include "model/repository/meloku_repository.h"
#include "support/doc_builders.h"
#include "support/score_list_access.h"

namespace benchdocs {

inline constexpr int partCount = 15;

// Adds eight parts after the start-up seven: every other kind once.
inline void addEveryOtherKind(MelokuRepository& repo) {
    MelokuData& d = repo.getData();
    const qint64 kinds[] = {7, 8, 9, 10, 11, 12, 13, 2};
    for (qint64 inst : kinds) {
        repo.channelAdd(d.chList.size(),
                        std::make_shared<MelokuChData>(MelokuChData{
                            .inst = inst, .subInst = 0, .playInst = 0, .style = 0, .sound = 1}),
                        QStringLiteral("part"));
    }
}

// Gives every bar a lyric, writes the document through the program's writer
// and reads it back through its reader, as a saved document with lyrics
// comes back: its lyrics follow every other event. False when the reader
// refused the text.
inline bool reopenWithLyrics(MelokuRepository& repo, int bars) {
    for (qint64 bar = 0; bar < bars; ++bar) {
        auto lyric = std::make_shared<MelokuScore>();
        lyric->position = bar * 32;
        lyric->length = 8;
        lyric->kind = MelokuScore::kindLyric;
        lyric->kashiList.append(MelokuKashi{.text = QStringLiteral("あ")});
        repo.scoreAddRegister(lyric);
    }
    repo.scoreEditExecute(MelokuRepository::History::skip);
    return repo.dataOpen(repo.dataSave().join(QLatin1Char('\n')));
}

// Fills the 15 parts with notesPerBar notes per bar and part over `bars`
// bars of 4/4, in the order of the insertion rule.
inline void fillGrid(MelokuRepository& repo, int bars, int notesPerBar) {
    MelokuData& d = repo.getData();
    const qint64 step = 32 / notesPerBar;
    writable(d.scoreList).reserve(d.scoreList.size() + qsizetype(bars) * notesPerBar * partCount);
    for (qint64 position = 0; position < qint64(bars) * 32; position += step)
        for (qint64 ch = 0; ch < partCount; ++ch)
            writable(d.scoreList)
                .append(repo_test::note(d, ch, position, 1 + (position / step) % 3));
}

// The main-page benchmarks' document as the program writes it: the 15 parts
// filled by fillGrid over `bars` bars, sanshin notes on a string, and lyrics
// on lines 0 and 1 at every bar (read back, they follow every other event).
inline QString lyricsDocumentText(int bars, int notesPerBar) {
    MelokuRepository repo;
    addEveryOtherKind(repo);
    fillGrid(repo, bars, notesPerBar);
    MelokuData& d = repo.getData();
    for (const MelokuScorePtr& e : d.scoreList) {
        if (e->sanshinList.isEmpty()) continue;
        repo.edit(e, [](MelokuScore& s) {
            for (MelokuSanshin& r : s.sanshinList) r.stringNo = 1 + (r.value % 3);
        });
    }
    for (qint64 bar = 0; bar < bars; ++bar) {
        for (qint64 line = 0; line < 2; ++line) {
            auto lyric = std::make_shared<MelokuScore>();
            lyric->kind = MelokuScore::kindLyric;
            lyric->ch = line;
            lyric->position = bar * 32;
            lyric->kashiList.append(
                MelokuKashi{line == 0 ? QStringLiteral("はな") : QStringLiteral("つき")});
            writable(d.scoreList).append(lyric);
        }
    }
    repo.touchAllScores();
    return repo.dataSave().join(QLatin1Char('\n'));
}

// The 15 parts filled by fillGrid, the history holding this one state.
inline std::unique_ptr<MelokuRepository> gridDocument(int bars, int notesPerBar) {
    auto repo = std::make_unique<MelokuRepository>();
    addEveryOtherKind(*repo);
    repo->changeCh(0);
    fillGrid(*repo, bars, notesPerBar);
    repo->clearHistory();
    repo->saveHistory();
    return repo;
}

// One 4/4 bar of koto part `ch` from tick t: two single notes at once, a
// chord, a pressed note, a rest and a strongly pressed long note.
inline void kotoBar(MelokuData& d, qint64 ch, qint64 t) {
    using docbuild::kotoNote;
    using docbuild::kotoPiece;
    writable(d.scoreList).append(kotoNote(ch, t, 8, {kotoPiece(5)}));
    writable(d.scoreList).append(kotoNote(ch, t, 8, {kotoPiece(10)}));
    writable(d.scoreList)
        .append(kotoNote(ch, t + 8, 8, {kotoPiece(3), kotoPiece(4), kotoPiece(5)}));
    writable(d.scoreList).append(kotoNote(ch, t + 16, 4, {kotoPiece(7, 1)}));
    writable(d.scoreList).append(kotoNote(ch, t + 20, 4, {kotoPiece(-1)}));
    writable(d.scoreList).append(kotoNote(ch, t + 24, 8, {kotoPiece(12, 2)}));
}

}  // namespace benchdocs
