#pragma once
class QMainWindow;
namespace platform {
class Registry;
}
// Registers the Qt implementations of every platform service the application
// uses, in a fixed order.
void RegisterGeneratedPlugins(platform::Registry& registry, QMainWindow* window);
