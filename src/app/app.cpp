/*
 * Starts the application inside a widget supplied by the host. createRootView loads the fonts and
 * Qt's translations, runs the registrations and returns an empty container, and a zero timer then
 * calls start, which fills that container with the main page. Platform services are fetched from
 * the shared registry when they are needed, and the window manager and file dialogs may be absent.
 * The container must already have its layout when start runs, since the page is added to it.
 */
#include "app/app.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtDebug>

#include "kanzora_paths.h"
#include "model/repository/meloku_repository.h"
#include "platform/platform.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_menu.h"
#include "view/canvas/meloku_view_position.h"
#include "view/canvas/meloku_viewmodel_edit_ops.h"
#include "view/cleancopy/meloku_clean_copy_pages.h"
#include "view/common/meloku_timer.h"
#include "view/common/meloku_view_style.h"
#include "view/dialogs/meloku_interchange_commands.h"
#include "view/main/meloku_viewmodel_main_midi.h"
#include "view/main/meloku_viewmodel_main_parts.h"
#include "view/main/my_home_page.h"
#include "view/pages/meloku_view_pages.h"
#include "view/panels/meloku_view_edit_scoreinfo.h"
#include "view/panels/meloku_view_inst_widget.h"
#include "view/panels/meloku_view_scale.h"
#include "view/sound/meloku_midi_play.h"
#include "view/strip/meloku_view_all.h"
#include "view/strip/meloku_view_strip.h"

namespace app {

namespace {

constexpr int kMaximizeDelayMs = 500;

// Runs once the event loop turns, after createRootView has returned. Without a window manager the
// title and the maximising are skipped, but the page is still built.
void start(QWidget* root) {
    auto* wm = platform::Registry::instance().windowManager();
    if (wm) wm->setTitle(QStringLiteral("Kanzora"));
    melokuApplyTheme();
    auto* page = createMainPage(root);
    root->layout()->addWidget(page);
    if (auto* dialogs = platform::Registry::instance().fileDialogs()) {
        // File dialogs start beside the open document.
        dialogs->setDocumentPathSource(
            [home = QPointer<MyHomePage>(qobject_cast<MyHomePage*>(page))] {
                // The dialogs service keeps this callback and may outlive the page. The QPointer
                // then reads as null and the path comes back empty.
                return home ? home->repository().getData().filePath : QString();
            });
    }
    if (wm) {
        wm->waitUntilReadyToShow([root = QPointer<QWidget>(root)] {
            // The window manager is looked up again when the timer fires instead of being
            // captured, because the host clears the registry on its way out.
            MelokuTimer::singleShot(kMaximizeDelayMs, root, [] {
                if (auto* w = platform::Registry::instance().windowManager()) w->maximize();
            });
        });
    }
}

}  // namespace

void loadFonts() {
    static bool loaded = false;
    if (loaded) return;
    // Set before the loading, so a font that fails is reported once and not tried again.
    loaded = true;
    const QDir dir((kanzoraAssetDir() + QStringLiteral("/fonts")));
    const QStringList wanted = {QStringLiteral("Murecho-Regular.ttf"),
                                QStringLiteral("Murecho-Bold.ttf"),
                                QStringLiteral("YujiSyuku-Regular.ttf")};
    for (const QString& name : wanted) {
        const QString path = dir.filePath(name);
        if (QFontDatabase::addApplicationFont(path) < 0)
            qWarning() << "font not available:" << path;
    }
}

bool installQtTranslations(const QString& folder) {
    static QPointer<QTranslator> installed;
    auto* translator = new QTranslator(qApp);
    // The new translator is loaded before the installed one is touched, so a failed load leaves
    // the earlier texts in use.
    if (!translator->load(QStringLiteral("qtbase_ja"), folder)) {
        qWarning() << "Japanese texts of the standard dialogs not found in" << folder;
        delete translator;
        return false;
    }
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    QCoreApplication::installTranslator(translator);
    // The translator belongs to qApp. The QPointer turns null if the application deletes it, so a
    // later call cannot delete it twice.
    installed = translator;
    return true;
}

QWidget* createRootView(QWidget* parent) {
    loadFonts();
    installQtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    registerMelokuViewEdit();
    registerMelokuViewPosition();
    registerMelokuViewRightMenu();
    registerMelokuViewScore();
    registerMelokuViewAll();
    registerMelokuViewScale();
    registerMelokuViewInstWidget();
    registerMelokuEditShortcuts();
    registerMelokuPartCommands();
    registerMelokuViewEditScoreInfo();
    registerMelokuInterchangeCommands();
    registerMelokuMidiExport();
    registerMelokuMidiPlay();
    registerMelokuNewDocumentPages();
    registerMelokuCleanCopyPages();
    auto* root = new QWidget(parent);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With root as the context object, the call is dropped if root is destroyed before the event
    // loop turns.
    QTimer::singleShot(0, root, [root] { start(root); });
    return root;
}

}  // namespace app

// The host finds this function by its name as a string and casts it to a matching pointer type, so
// name and signature must change in both places together.
QWidget* kanzoraCreateRootView(QWidget* parent) {
    return app::createRootView(parent);
}
