// Importing one part of a MusicXML file of about 350 KB (four parts, each
// with single notes, rests and three-note chords): the scan of the whole
// document, then the load of one part with the batch insertion. Should stay
// under 50 ms.
//
//   BM_MusicXmlScanAndLoad   scan, track list, load into a fresh document

#include <benchmark/benchmark.h>

#include <QString>

#include "bench_main.h"
#include "core/meloku_midi_loader.h"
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

}  // namespace

BENCHMARK_MAIN();
