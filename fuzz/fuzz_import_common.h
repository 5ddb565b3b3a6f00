#pragma once
// What the import fuzz targets share: a quiet console, one repository for
// every input, and the promises each input is checked against. A scan that
// fails, or a load that fails, must leave the document as it was; a load
// that succeeds must have appended exactly one Western-staff part whose
// notes all lie inside the window and the document's tick range. After a
// successful load the part is taken away again, so every input meets the
// same document.

#include <QDebug>
#include <QtGlobal>

#include "core/meloku_midi_loader.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"

namespace fuzzimport {

inline void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

inline MelokuRepository& repository() {
    static MelokuRepository* repo = [] {
        if (!qEnvironmentVariableIsSet("KANZORA_FUZZ_VERBOSE")) qInstallMessageHandler(quiet);
        auto* r = new MelokuRepository;
        // A small document, so that the snapshots of a load cost little and
        // the run spends its time in the readers.
        while (r->getData().chList.size() > 1) r->channelDelete(r->getData().chList.size() - 1);
        r->clearHistory();
        return r;
    }();
    return *repo;
}

struct Shape {
    qsizetype parts, events, history;
    bool operator==(const Shape&) const = default;
};

inline Shape shapeOf(MelokuRepository& repo) {
    const MelokuData& d = repo.getData();
    return {d.chList.size(), d.scoreList.size(), d.historyList.size()};
}

// Scans with `scan`; when it succeeds, loads the first listed entry through
// its preselected window with `load` and checks the outcome.
template <typename Scan, typename Load>
void run(MelokuMidiLoader& loader, Scan scan, Load load) {
    MelokuRepository& repo = loader.repository;
    const Shape before = shapeOf(repo);
    if (!scan()) {
        if (shapeOf(repo) != before) __builtin_trap();
        return;
    }
    if (shapeOf(repo) != before) __builtin_trap();
    const QStringList lines = loader.getMidiTrackList();
    if (lines.isEmpty()) __builtin_trap();
    const int window = loader.preselectedWindow(0);
    if (window < 0 || window > 7) __builtin_trap();
    if (!load(window)) {
        if (shapeOf(repo) != before) __builtin_trap();
        return;
    }
    MelokuData& d = repo.getData();
    if (d.chList.size() != before.parts + 1 || d.chList.last()->inst != 13) __builtin_trap();
    const qint64 part = d.chList.size() - 1;
    for (const auto& e : d.scoreList) {
        if (e->ch != part) continue;
        if (e->position < 0 || e->position > MelokuMidiLoader::maxTick || e->length < 1 ||
            e->length > MelokuMidiLoader::maxTick || e->seiyouList.size() != 1 ||
            e->seiyouList[0].value < 0 || e->seiyouList[0].value > 35)
            __builtin_trap();
    }
    repo.channelDelete(part);
    repo.clearHistory();
    if (shapeOf(repo).parts != before.parts || shapeOf(repo).events != before.events)
        __builtin_trap();
}

}  // namespace fuzzimport
