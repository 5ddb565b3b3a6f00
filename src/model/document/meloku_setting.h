#pragma once
#include <iterator>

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

// Every option with its preference key, in the order the options are read at
// start-up and written by the settings screen. A key missing from the store
// takes the field's default above.
struct MelokuSettingKey {
    const char* key;
    bool MelokuSetting::*field;
};

inline constexpr MelokuSettingKey kMelokuSettingKeys[] = {
    {"showWelcome", &MelokuSetting::showWelcome},
    {"printTitle", &MelokuSetting::printTitle},
    {"printAuthor", &MelokuSetting::printAuthor},
    {"printTuning", &MelokuSetting::printTuning},
    {"printTuningPitch", &MelokuSetting::printTuningPitch},
    {"printTempo", &MelokuSetting::printTempo},
    {"printBeat", &MelokuSetting::printBeat},
    {"printRepeat", &MelokuSetting::printRepeat},
    {"printSong", &MelokuSetting::printSong},
    {"outputMidiPitchBend", &MelokuSetting::outputMidiPitchBend},
    {"printShakuhachiRepeat", &MelokuSetting::printShakuhachiRepeat},
    {"printShakuhachiFingering", &MelokuSetting::printShakuhachiFingering},
    {"printShinobueKanji", &MelokuSetting::printShinobueKanji},
    {"printShinobueFingering", &MelokuSetting::printShinobueFingering},
    {"printShamisenSuri", &MelokuSetting::printShamisenSuri},
    {"printKotoRepeat", &MelokuSetting::printKotoRepeat},
    {"printAppName", &MelokuSetting::printAppName},
};
static_assert(std::size(kMelokuSettingKeys) == 17, "every option has its key");
