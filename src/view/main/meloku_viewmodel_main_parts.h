#pragma once
// The part commands of the main window (add, delete, convert, transpose and
// the part properties) reach the main view model through the main page's
// hooks; this fills them.
//
// A conversion asks for the first tuning of the part it creates. That
// question belongs to the tuning dialog, which plugs in here: it gets the
// target instrument kind and a tuning record of the new part at tick 0
// (tuning 0, base pitch 0, no string offsets), fills in the choice and
// answers true, or answers false when the user cancelled. While nothing is
// plugged in, the new part keeps the default tuning of its instrument.

#include <QtGlobal>
#include <functional>

struct MelokuTuning;
class QWidget;

using ConversionTuningDialog =
    std::function<bool(QWidget* parent, qint64 inst, MelokuTuning& tuning)>;
ConversionTuningDialog& conversionTuningDialog();

// Binds the drawer's part entries and the "パート設定" button.
void registerMelokuPartCommands();
