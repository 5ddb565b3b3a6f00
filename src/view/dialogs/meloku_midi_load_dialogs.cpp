/*
 * Builds the two import dialogs from a loader that has already scanned its file. The row number of
 * each list is itself the chosen value, written straight to the public field that the opener reads
 * after "OK".
 */
#include "view/dialogs/meloku_midi_load_dialogs.h"

#include <QComboBox>
#include <QPushButton>

#include "core/meloku_midi_loader.h"

MidiLoadTrackDialog::MidiLoadTrackDialog(MelokuMidiLoader& loader, int track, QWidget* parent)
    : MelokuImportDialogFrame(QStringLiteral("読み込むパートを選択"), parent),
      loader(loader),
      track(track) {
    setObjectName(QStringLiteral("MidiLoadTrackDialog"));
    const QStringList lines = loader.getMidiTrackList();
    list_ = makeList(lines, trackListWidth, track);
    list_->setObjectName(QStringLiteral("MidiLoadTrackList"));
    addRow(QString(), list_);
    // A list without entries has nothing to choose.
    okButton()->setEnabled(!lines.isEmpty());
    // A combo box reports row -1 when nothing is selected; the field then keeps its last valid
    // row.
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (row >= 0) this->track = row;
    });
}

MidiLoadOctaveDialog::MidiLoadOctaveDialog(MelokuMidiLoader& loader, int track, int octave,
                                           QWidget* parent)
    : MelokuImportDialogFrame(QStringLiteral("読み込む音域を選択"), parent),
      loader(loader),
      track(track),
      octave(octave) {
    setObjectName(QStringLiteral("MidiLoadOctaveDialog"));
    // The parameter hides the field of the same name, hence this->. The field is set by hand
    // because the list takes its first row before the connection below exists.
    this->octave = loader.preselectedWindow(track);
    list_ = makeList(MelokuMidiLoader::getMidiOctaveList(), listWidth, this->octave);
    list_->setObjectName(QStringLiteral("MidiLoadOctaveList"));
    addRow(QString(), list_);
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (row >= 0) this->octave = row;
    });
}
