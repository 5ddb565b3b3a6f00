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

#include "model/meloku_repository.h"
#include "model/meloku_text_codec.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        if (!verbose()) qInstallMessageHandler(quiet);
        return true;
    }();
    (void)installed;

    const QString text =
        decodeDocumentBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    MelokuRepository repo;
    const QStringList before = repo.dataSave();
    if (!repo.dataOpen(text)) {
        if (repo.dataSave() != before) {
            showDifference(before, repo.dataSave());
            __builtin_trap();
        }
        return 0;
    }
    const QStringList lines = repo.dataSave();
    MelokuRepository again;
    if (!again.dataOpen(lines.join(u'\n'))) __builtin_trap();
    if (withSortedEvents(again.dataSave()) != withSortedEvents(lines)) {
        showDifference(withSortedEvents(lines), withSortedEvents(again.dataSave()));
        __builtin_trap();
    }
    return 0;
}
