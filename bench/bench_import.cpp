// Importing one part of a MusicXML file of about 350 KB (four parts, each
// with single notes, rests and three-note chords): the scan of the whole
// document, then the load of one part with the batch insertion. Should stay
// under 50 ms. And hostile files (archives that unpack to tens of megabytes
// of nesting or of one endless text, one of them lying about its size, the
// same as plain files, names of 10 MB), read from their files as the import
// commands read them. Each should be refused or read in under 0.5 s and
// 100 MB (peak_growth_mb; run each alone, --benchmark_filter=Hostile.*/N,
// for a figure of its own).
//
// And a MIDI file of 2^18 notes (65,536 of them kept) imported into a
// document that already holds events: two parts, 157 events, its lyrics
// behind the rest as a saved document comes back. Should stay under 1 s of
// CPU: the import's batch lands in one pass over the document's list.
//
//   BM_MusicXmlScanAndLoad          scan, track list, load into a fresh document
//   BM_HostileFileRefusedOrRead/N   read, unpack and scan (or refuse) case N
//   BM_MidiIntoDocumentWithLyrics   scan and load 2^18 notes into that document

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "bench_main.h"
#include "core/meloku_import_test_util.h"
#include "core/meloku_midi_loader.h"
#include "core/meloku_musicxml_file.h"
#include "model/meloku_repository_test_util.h"
#include "model/repository/meloku_repository.h"

namespace {

using benchdocs::quietMessages;

QString largeDocument() {
    const char* steps = "CDEFGAB";
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">\n"
        "  <part-list>\n");
    constexpr int parts = 4;
    for (int p = 1; p <= parts; ++p)
        xml += QStringLiteral(
                   "    <score-part id=\"P%1\"><part-name>Part %1</part-name></score-part>\n")
                   .arg(p);
    xml += QStringLiteral("  </part-list>\n");
    for (int p = 1; p <= parts; ++p) {
        xml += QStringLiteral("  <part id=\"P%1\">\n").arg(p);
        for (int m = 1; xml.size() < p * 350000 / parts; ++m) {
            xml += QStringLiteral("    <measure number=\"%1\">\n").arg(m);
            if (m == 1)
                xml += QStringLiteral("      <attributes><divisions>4</divisions></attributes>\n");
            for (int n = 0; n < 4; ++n) {
                const int i = m * 4 + n;
                if (i % 7 == 3) {
                    xml += QStringLiteral("      <note><rest/><duration>4</duration></note>\n");
                    continue;
                }
                for (int c = 0; c < (i % 5 == 0 ? 3 : 1); ++c) {
                    xml += QStringLiteral(
                               "      <note>%1<pitch><step>%2</step><octave>%3</octave>"
                               "</pitch><duration>4</duration><type>quarter</type>"
                               "</note>\n")
                               .arg(c ? QStringLiteral("<chord/>") : QString())
                               .arg(QLatin1Char(steps[(i + 2 * c) % 7]))
                               .arg(4 + (i / 7) % 2);
                }
            }
            xml += QStringLiteral("    </measure>\n");
        }
        xml += QStringLiteral("  </part>\n");
    }
    return xml + QStringLiteral("</score-partwise>\n");
}

void BM_MusicXmlScanAndLoad(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    const QString xml = largeDocument();
    for (auto _ : state) {
        state.PauseTiming();
        auto repository = std::make_unique<MelokuRepository>();
        state.ResumeTiming();
        MelokuMidiLoader loader(*repository);
        if (!loader.musicXMLLoad(true, xml, 0, 0)) state.SkipWithError("scan failed");
        loader.getMidiTrackList();
        if (!loader.musicXMLLoad(false, xml, 2, 5)) state.SkipWithError("load failed");
        state.PauseTiming();
        repository.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(xml.toUtf8().size());
}
BENCHMARK(BM_MusicXmlScanAndLoad)->Unit(benchmark::kMillisecond);

// Hostile files, each made in a child process (so that what makes them
// never counts in this process's peak memory) and read as the import
// commands read them: the file, the archive unpacked, then the scan.
struct Hostile {
    const char* name;
    const char* file;
    QByteArray (*make)();
};

const QByteArray kEndless = "<?xml version=\"1.0\"?><score-partwise>";

const Hostile kHostile[] = {
    // About 60 KB that unpack to 60 MB of elements nested inside each other.
    {"nested_archive", "deep.mxl",
     []() -> QByteArray {
         return importtest::zipOf({{"score.musicxml", QByteArray("<a>").repeated(20 << 20)}});
     }},
    // A score element, then 60 MB of spaces, packed; once stating 1,000
    // bytes for the entry, once its true size.
    {"lying_bomb", "lying.mxl",
     []() -> QByteArray {
         QByteArray zip =
             importtest::zipOf({{"score.musicxml", kEndless + QByteArray(60 << 20, ' ')}});
         for (const char* tag : {"PK\x03\x04", "PK\x01\x02"})
             for (qsizetype at = 0; (at = zip.indexOf(tag, at)) >= 0; at += 4)
                 for (int i = 0; i < 4; ++i)
                     zip[at + (tag[3] == '\x04' ? 22 : 24) + i] = char((1000 >> (8 * i)) & 0xFF);
         return zip;
     }},
    {"honest_bomb", "honest.mxl",
     []() -> QByteArray {
         return importtest::zipOf({{"score.musicxml", kEndless + QByteArray(60 << 20, ' ')}});
     }},
    // The same as plain files: 60 MB of spaces, 60 MB of nesting.
    {"endless_text", "endless.musicxml",
     []() -> QByteArray { return kEndless + QByteArray(60 << 20, ' '); }},
    {"nested_text", "deep.musicxml",
     []() -> QByteArray { return QByteArray("<a>").repeated(20 << 20); }},
    // A part name of 10 MB, and a MIDI track name of 10 MB.
    {"long_part_name", "name.musicxml",
     []() -> QByteArray {
         return "<score-partwise><part-list><score-part><part-name>" + QByteArray(10 << 20, 'n') +
                "</part-name></score-part></part-list><part><measure><attributes><divisions>1"
                "</divisions></attributes><note><pitch><step>C</step><octave>4</octave></pitch>"
                "<duration>1</duration></note></measure></part></score-partwise>";
     }},
    {"long_track_name", "name.mid",
     []() -> QByteArray {
         using namespace importtest;
         return header(1, 1, 96) +
                track(importtest::trackName(QByteArray(10 << 20, 'n')) + note(0, 60, 96));
     }},
};

void BM_HostileFileRefusedOrRead(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    const Hostile& c = kHostile[state.range(0)];
    state.SetLabel(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(c.file));
    const pid_t child = fork();
    if (child == 0) {
        const QByteArray bytes = c.make();
        QFile file(path);
        _exit(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? 0 : 1);
    }
    int status = 1;
    waitpid(child, &status, 0);
    if (child < 0 || status != 0) state.SkipWithError("cannot write the file");
    state.counters["file_kb"] = double(QFileInfo(path).size()) / 1024;
    const auto peakMb = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_maxrss) / 1024;
    };
    MelokuRepository repository;
    const double before = peakMb();
    for (auto _ : state) {
        MelokuMidiLoader loader(repository);
        QString error;
        if (path.endsWith(QLatin1String(".mid"))) {
            const auto bytes =
                MelokuMusicXmlFile::readFileBytes(path, MelokuMidiLoader::maxFileBytes, &error);
            loader.midiData = bytes.value_or(QByteArray());
            benchmark::DoNotOptimize(bytes && loader.midiLoad(true, 0, 0));
        } else if (const auto bytes = MelokuMusicXmlFile::readScore(path, &error)) {
            benchmark::DoNotOptimize(loader.musicXMLLoad(true, *bytes, 0, 0));
        }
    }
    // What the readings added to the process's peak (sanitizer builds keep
    // freed memory in quarantine for a while, so count it with the
    // quarantine turned off: ASAN_OPTIONS=quarantine_size_mb=1).
    state.counters["peak_rss_mb"] = peakMb();
    state.counters["peak_growth_mb"] = peakMb() - before;
}
BENCHMARK(BM_HostileFileRefusedOrRead)
    ->DenseRange(0, int(std::size(kHostile)) - 1)
    ->Unit(benchmark::kMillisecond);

// Two parts (shamisen and shakuhachi) with 60 notes each over 30 bars and
// 37 lyrics on two lines, written and read back: the lyrics follow every
// other event, as in any saved document.
std::unique_ptr<MelokuRepository> documentWithLyrics() {
    auto repo = std::make_unique<MelokuRepository>();
    MelokuData& d = repo->getData();
    while (d.chList.size() > 2) repo->channelDelete(d.chList.size() - 1);
    for (qint64 i = 0; i < 60; ++i)
        for (qint64 ch = 0; ch < 2; ++ch)
            repo->scoreAddRegister(repo_test::note(d, ch, i * 16, 1 + i % 3));
    for (qint64 i = 0; i < 37; ++i)
        repo->scoreAddRegister(repo_test::lyric(i % 2, i / 2 * 32, QStringLiteral("はな")));
    repo->scoreEditExecute();
    if (!repo->dataOpen(repo->dataSave().join(QLatin1Char('\n')))) return nullptr;
    return repo;
}

// 2^18 quarter-tick notes one after another, keys rising by the octave.
QByteArray longMidi() {
    using namespace importtest;
    QByteArray events;
    for (qint64 i = 0; i < MelokuMidiLoader::maxNotes; ++i) events += note(0, 60 + i % 12, 24);
    return header(1, 1, 96) + track(events);
}

void BM_MidiIntoDocumentWithLyrics(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    const QByteArray midi = longMidi();
    qsizetype events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<MelokuRepository> repository = documentWithLyrics();
        if (!repository || repository->getData().scoreList.size() != 157 ||
            repository->scoresInOrder()) {
            state.SkipWithError("the document is not the one meant");
            break;
        }
        state.ResumeTiming();
        MelokuMidiLoader loader(*repository);
        loader.midiData = midi;
        if (!loader.midiLoad(true, 0, 0)) state.SkipWithError("scan failed");
        if (!loader.midiLoad(false, 0, 4)) state.SkipWithError("load failed");
        state.PauseTiming();
        events = repository->getData().scoreList.size();
        repository.reset();
        state.ResumeTiming();
    }
    state.counters["events"] = double(events);
}
BENCHMARK(BM_MidiIntoDocumentWithLyrics)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
