#pragma once
// The MIDI export command of the main view model, and its place in the
// drawer ("Midiを保存").

// Plugs the export into the main page's drawer entry.
void registerMelokuMidiExport();
