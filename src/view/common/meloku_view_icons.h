#pragma once
// The program's own line icons, drawn in code so that no image set has to be
// shipped for the few dozen symbols of the main window.

#include <QColor>
#include <QIcon>

enum class MelokuIcon {
    menu,
    musicLibrary,
    openFile,
    openFolder,
    save,
    saveAs,
    undo,
    settings,
    arrowDown,
    arrowUp,
    play,
    stop,
    preparing,  // playback is preparing its sound: an hourglass
    settingsPanel,
    volumeUp,
    volumeOff,
    documentOutline,
    musicVideo,
    musicQueue,
    addBox,
    deleteBox,
    convert,
    transpose,
    fullScore,
    pdfDocument,
    image,
    printer,
};

QIcon melokuIcon(MelokuIcon kind, const QColor& color = QColor(0x42, 0x47, 0x4E));

// The play button's icon: stop while playing, the hourglass while playback
// is still preparing its sound, play otherwise.
inline MelokuIcon playButtonIcon(bool playing, bool preparing) {
    if (preparing) return MelokuIcon::preparing;
    return playing ? MelokuIcon::stop : MelokuIcon::play;
}
