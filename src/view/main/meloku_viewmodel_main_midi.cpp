#include "view/main/meloku_viewmodel_main_midi.h"

#include <QtDebug>

#include "core/meloku_file_io.h"
#include "core/meloku_midi_creator.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "platform/platform.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"

namespace {
const QString kMidiSuffix = QStringLiteral("mid");
constexpr int kSavedNoticeSeconds = 5;
}  // namespace

void MyHomePageViewModel::midiSave() {
    auto* dialogs = platform::Registry::instance().fileDialogs();
    if (!dialogs) return;
    const MelokuData& data = repository_.getData();
    const QString base = data.title.isEmpty() ? QStringLiteral("無題") : data.title;
    const std::optional<QString> chosen = dialogs->saveFile(
        QStringLiteral("Midiを保存"), base + QStringLiteral(".mid"), {kMidiSuffix}, kMidiSuffix);
    if (!chosen) return;
    // The whole song; the path is taken as the dialog gives it. Written
    // beside the target and moved over it only when complete, so a failed
    // export leaves an earlier file whole and says why it failed.
    const QByteArray bytes = MelokuMidiCreator(repository_).midiSave(0);
    MelokuFileIo::WriteError error;
    if (!MelokuFileIo::writeBytes(*chosen, bytes, &error)) {
        qWarning() << "cannot export MIDI" << *chosen << error.reason;
        MelokuFileIo::showFailureNotice(error.failure);
        return;
    }
    CommonSnackBar::showSnackBar(QStringLiteral("保存しました"), kSavedNoticeSeconds);
}

void registerMelokuMidiExport() {
    mainPageHooks().midiSave = [](MyHomePage& page) { page.viewModel().midiSave(); };
}
