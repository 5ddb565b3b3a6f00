#include "view/cleancopy/meloku_clean_copy_pages.h"

#include <QPointer>

#include "view/cleancopy/meloku_view_picture.h"
#include "view/cleancopy/preview_screen.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/pages/meloku_view_full_page.h"

void registerMelokuCleanCopyPages() {
    MainPageHooks& hooks = mainPageHooks();
    hooks.printPreview = [](MyHomePage& page, const QList<int>& parts, int layoutKind) {
        auto* screen = new PreviewScreen(page.viewModel(), parts, layoutKind);
        auto* full = new MelokuFullPage(page, QStringLiteral("譜面の確認"), screen);
        // Leaving the preview discards its document at once, and with it any
        // building still to come.
        QObject::connect(full, &MelokuFullPage::closed, full,
                         [screen = QPointer<PreviewScreen>(screen)] { delete screen; });
        // A copy that cannot be built ends the preview: back to where it
        // was opened from.
        QObject::connect(screen, &PreviewScreen::failed, full, &MelokuFullPage::closePage,
                         Qt::QueuedConnection);
        full->open();
    };
    hooks.partChooser = [](MyHomePage& page) {
        auto* chooser = new MelokuViewPicture(page.repository());
        auto* full = new MelokuFullPage(page, QStringLiteral("譜面を清書して保存・印刷"), chooser);
        // The chooser stays beneath the preview and keeps its choice.
        QObject::connect(chooser, &MelokuViewPicture::nextRequested, full,
                         [home = QPointer<MyHomePage>(&page)](const QList<int>& parts, int kind) {
                             MainPageHooks& h = mainPageHooks();
                             if (home && h.printPreview) h.printPreview(*home, parts, kind);
                         });
        full->open();
    };
}
