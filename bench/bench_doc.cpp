// Writing and reading a large document file: 15 parts (every instrument's
// note records once) and 30,000 events. Both directions should stay under
// 100 ms.
//
//   BM_DocWrite      dataSave and the UTF-8 bytes of the file
//   BM_DocRead       the bytes decoded, the open gate and the reader

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "bench_main.h"
#include "model/def/def_data.h"
#include "model/def/def_instrument.h"
#include "model/document/meloku_text_codec.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"

namespace {

// Shared among 15 parts, this gives 2,000 positions 8 ticks apart, the last at 15,992. BM_DocRead
// compares the list it reads back with this number.
constexpr int eventCount = 30000;

using benchdocs::quietMessages;

// One record of the part's notation with values that vary per event.
void addRecords(MelokuScore& e, const MelokuChData& part, qint64 v) {
    // The notation follows from inst and subInst together, so a part's inst alone does not tell
    // which list is filled.
    const qint64 inst = Def::notationKind(part.inst, part.subInst);
    // One record is added per count, so the caller must set e.count first: a triplet gets three.
    for (qint64 m = 0; m < e.count; ++m) {
        // x stays within 0 to 12; a triplet with v = 30 gets 4, 5 and 6. Cases that need a
        // narrower range reduce it again.
        const qint64 x = (v + m) % 13;
        switch (inst) {
            case 0:
                e.shakuhachiList.append({x, m % 3, 0});
                break;
            case 1:
                e.shinobueList.append({x, 0, 1212121});
                break;
            case 2:
                e.shamisenList.append({x, 1 + m % 3, 0, 2, 0, 1});
                break;
            case 3:
            case 4:
                e.kotoList.append({x + 1, 0, 1, 0, QStringLiteral("テン"), 0});
                break;
            case 5:
                e.taishouList.append({x, 1, 0});
                break;
            case 6:
                e.sanshinList.append({x, 0, 2, 0, 1, 0});
                break;
            case 7:
                e.taikoList.append({m % 2, 0});
                break;
            case 8:
                e.narimonoList.append({3, x, 1});
                break;
            case 9:
                e.biwaList.append({x % 6, 1, 2, 0, 0, 1});
                break;
            case 10:
                e.hichirikiList.append({1, x % 9, 0, 0});
                break;
            case 11:
                e.ryutekiList.append({1, x, 0, 0});
                break;
            case 12:
                e.shouList.append({2, x % 11, 0});
                break;
            case 13:
                e.seiyouList.append(MelokuSeiyou{x + 12});
                break;
            default:
                break;
        }
    }
}

// Parts go in before events, because addRecords looks up each event's part in chList by its
// channel.
std::unique_ptr<MelokuRepository> makeDocument() {
    auto repo = std::make_unique<MelokuRepository>();
    MelokuData& d = repo->getData();
    Def::melokuDataClear(d);
    d.title = QStringLiteral("大きな曲");
    d.comment = QStringLiteral("一行目\n二行目");
    // Every note-record layout once; the fifteenth part a lyrics-pitch koto.
    for (qint64 inst = 0; inst < 15; ++inst) {
        const bool lyricsPitch = inst == 14;
        // Loop value 14 is stored as inst 15 with subInst 3, so no part has inst 14.
        d.chList.append(std::make_shared<MelokuChData>(
            MelokuChData{lyricsPitch ? 15 : inst, lyricsPitch ? 3 : 0, 0, inst == 8 ? 7 : 0, 1}));
        d.chNameList.append(QStringLiteral("パート%1").arg(inst + 1));
        d.tuningList.append(std::make_shared<MelokuTuning>(MelokuTuning{inst, 0, 0, 5, {}}));
    }
    // The tunings added in the loop have empty lists; this sixteenth one has 12 values, so a
    // filled list is written and read too.
    d.tuningList.append(std::make_shared<MelokuTuning>(
        MelokuTuning{3, 0, 11, 5, {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26}}));
    d.beatList.append(std::make_shared<MelokuBeat>(MelokuBeat{0, {4, 4}}));
    d.tempoList.append(std::make_shared<MelokuTempo>(MelokuTempo{0, 0, 120, 120, 0, {4, 4}}));
    d.repeatList.append(std::make_shared<MelokuRepeat>(MelokuRepeat{0, 256, 2, 0}));
    // Events in position order, as the editor keeps them: per tick one event
    // of each part in turn, every tenth a triplet, with comments, ties and
    // lyrics among them.
    for (int i = 0; i < eventCount; ++i) {
        auto e = std::make_shared<MelokuScore>();
        const qint64 ch = i % 15;
        e->ch = ch;
        // The integer division puts 15 consecutive events on one tick: event 47 is on channel 2 at
        // position 24.
        e->position = (i / 15) * 8;
        e->length = 8;
        // Each special remainder occurs 600 times, leaving 28,200 note events. As 50 and 15 share
        // the factor 5, comments fall only on channels 2, 7 and 12, and ties on 4, 9 and 14.
        switch (i % 50) {
            case 7:
                e->kind = MelokuScore::kindComment;
                e->length = 0;
                e->commentList.append(MelokuComment{0, QStringLiteral("強く")});
                break;
            case 19:
                e->kind = MelokuScore::kindTie;
                e->tieList.append(MelokuTie{1, 1, 0});
                break;
            case 33:
                e->kind = MelokuScore::kindLyric;
                // For a lyric, ch is the lyric line, so the channel from i % 15 (3, 8 or 13 here)
                // is replaced.
                e->ch = 0;
                e->kashiList.append(MelokuKashi{QStringLiteral("さく")});
                break;
            default:
                // No special remainder is a multiple of 10, so all 3,000 triplets are kept.
                e->count = i % 10 == 0 ? 3 : 1;
                addRecords(*e, *d.chList.at(ch), i);
                break;
        }
        // Appending directly bypasses the repository's own insertion, so the loop order is the
        // list order.
        writable(d.scoreList).append(e);
    }
    repo->changeCh(0);
    return repo;
}

// The document is built once, outside the timed loop; each round saves and encodes it anew.
void BM_DocWrite(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    auto repo = makeDocument();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray file = encodeDocument(repo->dataSave());
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_kB"] = double(bytes) / 1024;
}
BENCHMARK(BM_DocWrite)->Unit(benchmark::kMillisecond);

// One repository serves all rounds, so from the second on, dataOpen works on a repository that
// already holds the document.
void BM_DocRead(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    const QByteArray file = encodeDocument(makeDocument()->dataSave());
    MelokuRepository repo;
    for (auto _ : state) {
        const bool ok = repo.dataOpen(decodeDocumentBytes(file));
        if (!ok || repo.getData().scoreList.size() != eventCount) {
            state.SkipWithError("the document did not read back");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    state.counters["events"] = double(repo.getData().scoreList.size());
}
BENCHMARK(BM_DocRead)->Unit(benchmark::kMillisecond);

}  // namespace

// This main creates no Qt application object, so the code measured here must work without one.
BENCHMARK_MAIN();
