#include "register_plugins.h"

#include <QMainWindow>

#include "platform/platform_qt.h"

void RegisterGeneratedPlugins(platform::Registry& registry, QMainWindow* window) {
    // Audio-output configuration, the second audio player kind and screen
    // information have nothing to serve on this desktop; the window manager
    // also sets the title.
    registry.setFileDialogs(std::make_shared<platform::QtFileDialogs>(window));
    registry.setAudioPlayers(std::make_shared<platform::QtAudioPlayers>());
    registry.setDirectories(std::make_shared<platform::QtDirectories>());
    registry.setPrintService(std::make_shared<platform::QtPrintService>());
    registry.setPreferences(std::make_shared<platform::QtPreferences>());
    registry.setLinks(std::make_shared<platform::QtLinks>());
    registry.setWindowManager(std::make_shared<platform::QtWindowManager>(window));
}
