// libFuzzer entry: any bytes through the byte decoding, the open gate and the
// document reader. Besides memory faults (the sanitizers) it stops on two
// broken promises: a refused file that changed the open document, and an
// accepted one whose document does not write and read back to the same lines.
// The event lines are compared without their order: the reader moves an
// event at most one place back, so a file whose events are not in order
// comes back in a slightly different order each time.

#include <QDebug>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "model/document/meloku_text_codec.h"
#include "model/repository/meloku_repository.h"

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Replaying a crash with KANZORA_FUZZ_VERBOSE set shows the console lines
// and the first line where the two writes differ.
bool verbose() {
    static const bool on = qEnvironmentVariableIsSet("KANZORA_FUZZ_VERBOSE");
    return on;
}

void showDifference(const QStringList& a, const QStringList& b) {
    if (!verbose()) return;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i)) {
            qWarning() << "line" << i + 1 << a.value(i) << "<>" << b.value(i);
            return;
        }
    }
}

// The file's lines with the event lines sorted.
QStringList withSortedEvents(QStringList lines) {
    const qsizetype from = lines.indexOf(QStringLiteral("#score"));
    const qsizetype to = lines.indexOf(QStringLiteral("#/score"));
    if (from >= 0 && to > from) std::sort(lines.begin() + from + 1, lines.begin() + to);
    return lines;
}

// One repository for the whole run: building one sets up the start-up
// document, its palette, its snapshot and its playback engine, which took
// far longer than reading a small file. Every input meets the start-up
// document with an empty history, as a fresh repository would, so a finding
// replays from its file alone.
struct Harness {
    MelokuRepository repo;
    QStringList startLines;
    QString startText;

    Harness() {
        if (!verbose()) qInstallMessageHandler(quiet);
        repo.clearHistory();
        startLines = repo.dataSave();
        startText = startLines.join(u'\n');
    }

    // Puts the start-up document back after an accepted input.
    void reset() {
        if (!repo.dataOpen(startText)) __builtin_trap();
        repo.clearHistory();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness* harness = new Harness;
    MelokuRepository& repo = harness->repo;

    const QString text =
        decodeDocumentBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!repo.dataOpen(text)) {
        const QStringList after = repo.dataSave();
        if (after != harness->startLines) {
            showDifference(harness->startLines, after);
            __builtin_trap();
        }
        repo.clearHistory();
        return 0;
    }
    // Written, read back into the repository and written again: the second
    // write must hold the same lines.
    const QStringList lines = repo.dataSave();
    if (!repo.dataOpen(lines.join(u'\n'))) __builtin_trap();
    const QStringList again = repo.dataSave();
    if (withSortedEvents(again) != withSortedEvents(lines)) {
        showDifference(withSortedEvents(lines), withSortedEvents(again));
        __builtin_trap();
    }
    harness->reset();
    return 0;
}
