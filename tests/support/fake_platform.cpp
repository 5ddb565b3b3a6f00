/*
 * Installs the seven fakes in the shared registry and clears it afterwards, so the lifetimes of
 * two `Platform` objects must not overlap.
 */
#include "support/fake_platform.h"

namespace fake {

Platform::Platform() {
    auto& r = platform::Registry::instance();
    r.setWindowManager(window);
    r.setFileDialogs(files);
    r.setPreferences(prefs);
    r.setDirectories(dirs);
    r.setAudioPlayers(audio);
    r.setPrintService(print);
    r.setLinks(links);
}

Platform::~Platform() {
    platform::Registry::instance().clear();
}

}  // namespace fake
