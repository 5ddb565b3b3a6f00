#pragma once
// The seventeen display, print and MIDI options. Each is stored under the
// preference key that bears the field's name; these defaults are also what
// the settings screen's reset restores.

struct MelokuSetting {
    bool showWelcome = true;
    bool printTitle = true;
    bool printAuthor = true;
    bool printTuning = true;
    bool printTempo = true;
    bool printBeat = false;
    bool printRepeat = false;
    bool printSong = true;
    bool printShakuhachiRepeat = true;
    bool printKotoRepeat = true;
    bool printShakuhachiFingering = false;
    bool printShinobueFingering = false;
    bool printShinobueKanji = false;
    bool outputMidiPitchBend = true;
    bool printShamisenSuri = false;
    bool printTuningPitch = true;
    bool printAppName = true;

    bool operator==(const MelokuSetting&) const = default;
};
