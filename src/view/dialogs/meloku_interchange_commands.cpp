/*
 * Runs the two imports and the MusicXML export behind the main page's menu hooks. An import
 * refuses a full document, asks for a file, reads it, and hands runImport() two closures over one
 * loader: the first scans the file so the dialogs have something to list, the second loads the
 * entry and window the user chose. The loader lives on the import function's stack and the dialogs
 * refer to it, so the steps run one after another before the function returns. Export goes the
 * other way, from the repository through the MusicXML creator to a chosen path.
 */
#include "view/dialogs/meloku_interchange_commands.h"

#include <QFileInfo>
#include <QStringList>
#include <QtDebug>

#include "core/meloku_file_io.h"
#include "core/meloku_midi_loader.h"
#include "core/meloku_musicxml_creator.h"
#include "core/meloku_musicxml_file.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "platform/platform.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/dialogs/meloku_midi_load_dialogs.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"

namespace MelokuInterchange {

namespace {

constexpr int kNoticeSeconds = 5;
constexpr qsizetype kMaxParts = 15;

// Reading, scanning and loading failures share this one text; the detailed reason of a failed read
// goes to the log instead.
void cannotOpen() {
    CommonSnackBar::showSnackBar(QStringLiteral("ファイルを開けませんでした"), kNoticeSeconds);
}

// Shows the notice itself, so a caller just returns on true. The imports ask before opening the
// file dialog, which spares the user choosing a file that has no room: 14 parts still let one in,
// 15 do not.
bool documentIsFull(MyHomePageViewModel& model) {
    if (model.repository().getData().chList.size() < kMaxParts) return false;
    CommonSnackBar::showSnackBar(QStringLiteral("パート数が最大のため、これ以上読み込めません"),
                                 kNoticeSeconds);
    return true;
}

// Without a registered dialog service the result is the same nullopt the callers treat as a
// cancelled choice, so they end without a notice.
std::optional<QString> chooseFile(const QStringList& extensions) {
    auto* dialogs = platform::Registry::instance().fileDialogs();
    if (!dialogs) return std::nullopt;
    return dialogs->openFile(QString(), extensions);
}

// The steps both imports share once the file is read: scan, the two dialogs,
// load, and the refresh of the views around the new last part.
void runImport(MyHomePageViewModel& model, QWidget* context, const DialogRunner& run,
               MelokuMidiLoader& loader, const std::function<bool()>& scan,
               const std::function<bool(int track, int window)>& load) {
    if (!scan()) {
        cannotOpen();
        return;
    }
    QWidget* parent = context ? context->window() : nullptr;
    // The scan has to come first, because this constructor already reads the loader's track list.
    MidiLoadTrackDialog trackDialog(loader, 0, parent);
    if (!run(trackDialog)) return;
    // The chosen row goes in here because the dialog preselects a window for that track; the 0 is
    // only a placeholder that its constructor replaces.
    MidiLoadOctaveDialog octaveDialog(loader, trackDialog.track, 0, parent);
    if (!run(octaveDialog)) return;
    if (!load(octaveDialog.track, octaveDialog.octave)) {
        cannotOpen();
        return;
    }
    MelokuRepository& repository = model.repository();
    MelokuData& data = repository.getData();
    // The size is read after the load, so with three parts before and one appended the index is 3.
    repository.changeCh(data.chList.size() - 1);
    model.clearSelectedTracker();
    if (MelokuViewEdit* edit = data.viewEdit.data())
        edit->selectedLineResetAll(std::nullopt, std::nullopt);
    model.notifyListeners();
    // Notes left out are said, so that none goes missing unseen.
    QStringList leftOut;
    if (loader.outsideWindow > 0)
        leftOut << QStringLiteral("音域外の %1 音は読み込みませんでした").arg(loader.outsideWindow);
    if (loader.stackedBeyondLimit > 0)
        leftOut << QStringLiteral("同じ位置に %1 音を超えて重なる %2 音は読み込みませんでした")
                       .arg(MelokuMidiLoader::maxNotesAtOnePosition)
                       .arg(loader.stackedBeyondLimit);
    if (loader.beyondPartLimit > 0)
        leftOut
            << QStringLiteral(
                   "1 パートに読み込めるのは %1 音までのため、後ろの %2 音は読み込みませんでした")
                   .arg(MelokuMidiLoader::maxPartNotes)
                   .arg(loader.beyondPartLimit);
    // The counts above zero share one notice, a line each; an import that left nothing out ends
    // without a message.
    if (!leftOut.isEmpty())
        CommonSnackBar::showSnackBar(leftOut.join(QLatin1Char('\n')), kNoticeSeconds);
}

}  // namespace

bool execModal(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

void midiOpen(MyHomePageViewModel& model, QWidget* context, const DialogRunner& run) {
    if (documentIsFull(model)) return;
    const std::optional<QString> path = chooseFile({QStringLiteral("mid")});
    if (!path || !QFileInfo(*path).isFile()) return;
    QString error;
    const std::optional<QByteArray> bytes =
        MelokuMusicXmlFile::readFileBytes(*path, MelokuMidiLoader::maxFileBytes, &error);
    if (!bytes) {
        qWarning() << "cannot read" << *path << error;
        cannotOpen();
        return;
    }
    MelokuMidiLoader loader(model.repository());
    loader.midiData = *bytes;
    // The closures capture by reference, which holds because runImport() calls them before it
    // returns and does not keep them. The flag is true for the scan and false for the load.
    runImport(
        model, context, run, loader, [&] { return loader.midiLoad(true, 0, 0); },
        [&](int track, int window) { return loader.midiLoad(false, track, window); });
}

void musicXmlOpen(MyHomePageViewModel& model, QWidget* context, const DialogRunner& run) {
    if (documentIsFull(model)) return;
    const std::optional<QString> path =
        chooseFile({QStringLiteral("musicxml"), QStringLiteral("mxl"), QStringLiteral("xml")});
    if (!path) return;
    QString error;
    const std::optional<QByteArray> text = MelokuMusicXmlFile::readScore(*path, &error);
    if (!text) {
        qWarning() << "cannot read" << *path << error;
        cannotOpen();
        return;
    }
    MelokuMidiLoader loader(model.repository());
    runImport(
        model, context, run, loader, [&] { return loader.musicXMLLoad(true, *text, 0, 0); },
        [&](int track, int window) { return loader.musicXMLLoad(false, *text, track, window); });
}

void musicXmlSave(MyHomePageViewModel& model) {
    auto* dialogs = platform::Registry::instance().fileDialogs();
    if (!dialogs) return;
    const QString title = model.repository().getData().title;
    const QString suffix = QStringLiteral("musicxml");
    // The title proposes the file name: "Song" gives "Song.musicxml", and an empty title gives
    // "無題.musicxml".
    const std::optional<QString> path = dialogs->saveFile(
        QStringLiteral("MusicXMLを保存"),
        (title.isEmpty() ? QStringLiteral("無題") : title) + QStringLiteral(".musicxml"), {suffix},
        suffix);
    if (!path) return;
    MelokuFileIo::WriteError error;
    if (!MelokuFileIo::writeText(*path, MelokuMusicXmlCreator(model.repository()).musicXMLSave(),
                                 &error)) {
        // The reason text goes to the log, while the kind of failure picks the notice the user
        // sees.
        qWarning() << "cannot write" << *path << error.reason;
        MelokuFileIo::showFailureNotice(error.failure);
        return;
    }
    CommonSnackBar::showSnackBar(QStringLiteral("保存しました"), kNoticeSeconds);
}

}  // namespace MelokuInterchange

void registerMelokuInterchangeCommands() {
    MainPageHooks& hooks = mainPageHooks();
    // The page arrives as an argument when the hook is called, so nothing is captured and
    // registering needs no page to exist yet. The dialog runner is left at its default, execModal.
    hooks.midiOpen = [](MyHomePage& page) { MelokuInterchange::midiOpen(page.viewModel(), &page); };
    hooks.musicXmlOpen = [](MyHomePage& page) {
        MelokuInterchange::musicXmlOpen(page.viewModel(), &page);
    };
    hooks.musicXmlSave = [](MyHomePage& page) {
        MelokuInterchange::musicXmlSave(page.viewModel());
    };
}
