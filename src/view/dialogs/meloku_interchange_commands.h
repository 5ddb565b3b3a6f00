#pragma once
// The commands of the main window that exchange files with other programs:
// MIDI and MusicXML import, each turning one entry of the file into a new
// Western-staff part, and the MusicXML export of the whole score. Every failure on the way shows
// "ファイルを開けませんでした" and leaves the document and its undo history as they were; a
// cancelled file dialog or import dialog ends the command silently.

#include <QDialog>
#include <functional>

class MyHomePageViewModel;
class QWidget;

namespace MelokuInterchange {

// Shows a modal dialog; true only when it closed with "OK". Tests hand the
// commands their own, which works the dialog instead of a user.
using DialogRunner = std::function<bool(QDialog& dialog)>;
bool execModal(QDialog& dialog);

// The import commands; the dialogs open over `context`'s window.
void midiOpen(MyHomePageViewModel& model, QWidget* context, const DialogRunner& run = execModal);
void musicXmlOpen(MyHomePageViewModel& model, QWidget* context,
                  const DialogRunner& run = execModal);

// Asks for a file and writes the score there as MusicXML; "保存しました" only
// once the file is safely written, nothing when it could not be.
void musicXmlSave(MyHomePageViewModel& model);

}  // namespace MelokuInterchange

// Plugs the commands into the main page's drawer.
void registerMelokuInterchangeCommands();
