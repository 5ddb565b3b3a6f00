// Importing one part of a MusicXML file of about 350 KB (four parts, each
// with single notes, rests and three-note chords): the scan of the whole
// document, then the load of one part with the batch insertion. Should stay
// under 50 ms. And the refusal of a hostile archive: about 60 KB that unpack
// to 60 MB of elements nested inside each other, read from its file as the
// import command reads it. Should stay under 0.5 s and 100 MB (peak_rss_mb;
// run it alone, --benchmark_filter=Nested, for a figure of its own).
//
//   BM_MusicXmlScanAndLoad         scan, track list, load into a fresh document
//   BM_DeeplyNestedArchiveRefused  read, unpack and refuse the archive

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
#include "model/meloku_repository.h"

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

void BM_DeeplyNestedArchiveRefused(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.mxl"));
    // The archive is made in a child process, so that its 60 MB of text
    // never count in this process's peak memory.
    const pid_t child = fork();
    if (child == 0) {
        const QByteArray archive =
            importtest::zipOf({{"score.musicxml", QByteArray("<a>").repeated(20 << 20)}});
        QFile file(path);
        _exit(file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size() ? 0 : 1);
    }
    int status = 1;
    waitpid(child, &status, 0);
    if (child < 0 || status != 0) state.SkipWithError("cannot write the archive");
    state.counters["archive_kb"] = double(QFileInfo(path).size()) / 1024;
    const auto peakMb = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_maxrss) / 1024;
    };
    const double before = peakMb();
    for (auto _ : state) {
        QString error;
        if (MelokuMusicXmlFile::readText(path, &error)) state.SkipWithError("not refused");
    }
    // What the refusals added to the process's peak (sanitizer builds keep
    // freed memory in quarantine for a while, so count it with the
    // quarantine turned off: ASAN_OPTIONS=quarantine_size_mb=1).
    state.counters["peak_rss_mb"] = peakMb();
    state.counters["peak_growth_mb"] = peakMb() - before;
}
BENCHMARK(BM_DeeplyNestedArchiveRefused)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
