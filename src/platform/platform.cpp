#include "platform/platform.h"

namespace platform {

Registry& Registry::instance() {
    static Registry registry;
    return registry;
}

void Registry::clear() {
    windowManager_.reset();
    fileDialogs_.reset();
    preferences_.reset();
    directories_.reset();
    audioPlayers_.reset();
    printService_.reset();
    links_.reset();
}

}  // namespace platform
