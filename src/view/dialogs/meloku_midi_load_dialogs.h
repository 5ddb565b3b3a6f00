#pragma once
// The two dialogs of an import: which entry of the scanned file (track,
// channel or MusicXML part) becomes the new part, and through which window of
// three octaves its notes are taken. The opener fills the fields, shows the
// dialog and reads the fields when it closed with "OK".

#include "view/dialogs/meloku_view_dialog_import_frame.h"

class MelokuMidiLoader;
class QComboBox;

class MidiLoadTrackDialog : public MelokuImportDialogFrame {
    Q_OBJECT
  public:
    static constexpr int trackListWidth = 400;

    MidiLoadTrackDialog(MelokuMidiLoader& loader, int track, QWidget* parent = nullptr);

    MelokuMidiLoader& loader;
    // The chosen row of the track list (the used entries only). Rows are told
    // apart by position, so two tracks of the same name and range are not
    // mistaken for each other.
    int track = 0;

    QComboBox* list() const { return list_; }

  private:
    QComboBox* list_;
};

class MidiLoadOctaveDialog : public MelokuImportDialogFrame {
    Q_OBJECT
  public:
    // Building the dialog replaces `octave` by the window whose lowest octave
    // holds the chosen track's lowest note, so "OK" alone takes that one.
    MidiLoadOctaveDialog(MelokuMidiLoader& loader, int track, int octave,
                         QWidget* parent = nullptr);

    MelokuMidiLoader& loader;
    int track = 0;
    int octave = 0;  // window 0..7

    QComboBox* list() const { return list_; }

  private:
    QComboBox* list_;
};
