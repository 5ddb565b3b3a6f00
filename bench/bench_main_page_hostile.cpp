// Hostile files through the whole main page: each file is read as its
// command reads it (the document open, or the MIDI or MusicXML import with
// its two dialogs answered), then the page is drawn until both the canvas
// and the strip have painted, then one undo is drawn the same way (after an
// open, the undo of a text changed after it). Each case runs once in a
// fresh page; its peak resident memory is counted from the page at rest
// before the file is read. Goal: every case under 2 s for the whole path.
//
//   xml_stacked     MusicXML, 200,000 notes of one part at one position
//   midi_stacked    MIDI, 200,000 notes at tick 0
//   xml_largest     MusicXML, the most notes a part may be read with (2^18),
//                   as many at each position as the import keeps; the part
//                   keeps the first 2^16 of them
//   midi_largest    the same as a MIDI file
//   mlk_long_title  a document whose title is 10 M characters long
//   mlk_long_texts  a document whose comment, song text, first part name
//                   and a lyric are 10 M characters each: larger than a
//                   document file may be, so it is refused unread
//   mlk_largest_texts  the same four texts, as long as they can be within
//                   the largest document file that is read
//
// A refused file counts from the command to the refusal; the document must
// then be unchanged, and there is nothing to draw or undo.
// Run one case alone (--benchmark_filter=Hostile/N) for a peak of its own.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/app.h"
#include "bench_main.h"
#include "bench_main_page.h"
#include "core/meloku_doc_loader.h"
#include "core/meloku_import_test_util.h"
#include "core/meloku_midi_loader.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "support/fake_platform.h"
#include "view/common/meloku_clock.h"
#include "view/dialogs/meloku_interchange_commands.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"
#include "view/strip/meloku_view_strip.h"

namespace {

using benchdocs::runUntil;

constexpr int kStacked = 200000;

// A one-part MusicXML score of `positions` quarter-note chords, each of
// `perPosition` keys from C3 up.
QByteArray chordsXml(int positions, int perPosition) {
    const char* steps[] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    const int alters[] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>"
        "<score-part id=\"P1\"><part-name>P</part-name></score-part></part-list><part id=\"P1\">"
        "<measure number=\"1\"><attributes><divisions>1</divisions></attributes>";
    for (int p = 0; p < positions; ++p) {
        for (int k = 0; k < perPosition; ++k) {
            const int key = 48 + k % 36;
            xml += "<note>";
            if (k > 0) xml += "<chord/>";
            xml += "<pitch><step>";
            xml += steps[key % 12];
            xml += "</step>";
            if (alters[key % 12]) xml += "<alter>1</alter>";
            xml += "<octave>" + QByteArray::number(key / 12 - 1) +
                   "</octave></pitch><duration>1</duration></note>";
        }
    }
    return xml + "</measure></part></score-partwise>\n";
}

// A one-track MIDI file of `positions` quarter-note chords of `perPosition`
// keys from C3 up (division 96, so a quarter is 8 ticks).
QByteArray chordsMidi(int positions, int perPosition) {
    using namespace importtest;
    QByteArray events;
    for (int p = 0; p < positions; ++p) {
        for (int k = 0; k < perPosition; ++k) events += ev(0, {0x90, 48 + k % 36, 100});
        for (int k = 0; k < perPosition; ++k) events += ev(k == 0 ? 96 : 0, {0x80, 48 + k % 36, 0});
    }
    return header(1, 1, 96) + track(events);
}

// The start-up document as the program writes it, with `edit` applied.
QByteArray documentWith(const std::function<void(MelokuData&)>& edit) {
    MelokuRepository repository;
    edit(repository.getData());
    return repository.dataSave().join(QLatin1Char('\n')).toUtf8();
}

const QString kLong(10 << 20, u'長');

// A document whose comment, song text, first part name and one lyric are
// `chars` characters each.
QByteArray longTexts(qsizetype chars) {
    const QString text(chars, u'長');
    QByteArray bytes = documentWith([&](MelokuData& d) {
        d.comment = text;
        d.song = text;
        d.chNameList[0] = text;
    });
    bytes.replace("#lyrics\n", QByteArray("#lyrics\n0,0," + text.toUtf8() + "\n"));
    return bytes;
}

struct Hostile {
    const char* name;
    const char* file;
    std::function<QByteArray()> make;
    bool refused = false;
};

const Hostile kHostile[] = {
    {"xml_stacked", "stacked.musicxml", [] { return chordsXml(1, kStacked); }},
    {"midi_stacked", "stacked.mid", [] { return chordsMidi(1, kStacked); }},
    {"xml_largest", "largest.musicxml",
     [] {
         const int per = int(MelokuMidiLoader::maxNotesAtOnePosition);
         return chordsXml(int(MelokuMidiLoader::maxNotes / per), per);
     }},
    {"midi_largest", "largest.mid",
     [] {
         const int per = int(MelokuMidiLoader::maxNotesAtOnePosition);
         return chordsMidi(int(MelokuMidiLoader::maxNotes / per), per);
     }},
    {"mlk_long_title", "title.mlk",
     [] { return documentWith([](MelokuData& d) { d.title = kLong; }); }},
    {"mlk_long_texts", "texts.mlk", [] { return longTexts(kLong.size()); }, true},
    {"mlk_largest_texts", "largest.mlk",
     [] {
         // Three bytes a character, and room for the rest of the document.
         return longTexts((MelokuDocLoader::maxFileBytes - (64 << 10)) / 4 / 3);
     }},
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds the page's thread has spent: on a busy machine the wall time
// of a step says more about the neighbours than about the step.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_Hostile(benchmark::State& state) {
    const QtMessageHandler previous = qInstallMessageHandler(benchdocs::quietMessages);
    const Hostile& c = kHostile[state.range(0)];
    state.SetLabel(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(c.file));
    {
        const QByteArray bytes = c.make();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            state.SkipWithError("cannot write the file");
        state.counters["file_mb"] = double(bytes.size()) / (1 << 20);
    }
    for (auto _ : state) {
        benchdocs::ShownPage shown;
        MyHomePage& page = shown.page;
        MelokuRepository& repository = page.repository();
        MelokuData& d = repository.getData();
        const auto loaded = [&] { return benchdocs::pageLoaded(d); };
        runUntil(loaded);
        benchdocs::settle();
        benchdocs::PagePaints paints(page);
        const auto paintedAfter = [&](int canvas, int strip) {
            return runUntil(
                [&] { return paints.canvas > canvas && paints.strip > strip && loaded(); });
        };
        benchdocs::resetPeakRss();
        const long restKb = benchdocs::peakRssKb();

        // Read and first paint.
        int canvasBefore = paints.canvas;
        int stripBefore = paints.strip;
        const auto began = std::chrono::steady_clock::now();
        const double cpuBegan = threadCpuSeconds();
        const bool document = path.endsWith(QLatin1String(".mlk"));
        bool read = true;
        if (document) {
            read = page.viewModel().openFile(path);
        } else {
            shown.platform.files->nextOpen = path;
            const qsizetype parts = d.chList.size();
            const auto answer = [](QDialog&) { return true; };
            if (path.endsWith(QLatin1String(".mid")))
                MelokuInterchange::midiOpen(page.viewModel(), &page, answer);
            else
                MelokuInterchange::musicXmlOpen(page.viewModel(), &page, answer);
            read = d.chList.size() == parts + 1;
        }
        const double readSeconds = secondsSince(began);
        if (c.refused) {
            if (read || !loaded() || d.filePath == path) {
                state.SkipWithError("the file was not refused");
                break;
            }
            state.counters["refused_s"] = readSeconds;
            state.counters["peak_growth_mb"] = double(benchdocs::peakRssKb() - restKb) / 1024;
            std::printf("\n%-15s refused in %.3f s; peak %+.0f MB over the page at rest\n", c.name,
                        readSeconds, double(benchdocs::peakRssKb() - restKb) / 1024);
            continue;
        }
        if (!read || !paintedAfter(canvasBefore, stripBefore)) {
            state.SkipWithError("the file was refused or the page did not paint");
            break;
        }
        const double openSeconds = secondsSince(began);
        const double openCpu = threadCpuSeconds() - cpuBegan;

        // After an open, the author is changed (as the song information
        // does) so that there is a step to undo; its undo builds the page
        // again with every text of the document.
        if (document) {
            canvasBefore = paints.canvas;
            stripBefore = paints.strip;
            {
                const MelokuEditScope scope(repository, MelokuEditScope::Snapshots::once);
                d.author = QStringLiteral("作者");
            }
            page.requestRebuild();
            paintedAfter(canvasBefore, stripBefore);
        }
        canvasBefore = paints.canvas;
        stripBefore = paints.strip;
        const auto undoBegan = std::chrono::steady_clock::now();
        const double undoCpuBegan = threadCpuSeconds();
        page.undo();
        if (!paintedAfter(canvasBefore, stripBefore)) {
            state.SkipWithError("the undo did not paint");
            break;
        }
        const double undoSeconds = secondsSince(undoBegan);
        const double undoCpu = threadCpuSeconds() - undoCpuBegan;
        const long peakKb = benchdocs::peakRssKb();
        state.counters["read_s"] = readSeconds;
        state.counters["read_and_paint_s"] = openSeconds;
        state.counters["undo_s"] = undoSeconds;
        state.counters["whole_s"] = openSeconds + undoSeconds;
        state.counters["whole_cpu_s"] = openCpu + undoCpu;
        state.counters["rest_mb"] = double(restKb) / 1024;
        state.counters["peak_mb"] = double(peakKb) / 1024;
        state.counters["peak_growth_mb"] = double(peakKb - restKb) / 1024;
        state.counters["events"] = double(d.scoreList.size());
        std::printf(
            "\n%-15s read %.3f s, read and first paint %.3f s, undo %.3f s, CPU of the three "
            "%.3f s; peak %.0f MB (%+.0f MB over the page at rest)\n",
            c.name, readSeconds, openSeconds, undoSeconds, openCpu + undoCpu, double(peakKb) / 1024,
            double(peakKb - restKb) / 1024);
    }
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_Hostile)
    ->DenseRange(0, int(std::size(kHostile)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv, [] { app::loadFonts(); });
}
