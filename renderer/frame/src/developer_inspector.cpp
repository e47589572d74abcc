/*
 * Keeps two process-wide atomics, each read and written through a getter and setter: an inspector
 * factory that stays null until one is registered, and a flag saying whether a file dialog is
 * open.
 */
#include "lumira/frame/developer_inspector.h"

#include <atomic>

namespace Lumira {

namespace {

std::atomic<DeveloperInspectorFactory> registeredFactory{nullptr};
std::atomic<bool> dialogOpen{false};

} // namespace

void setDeveloperInspectorFactory(DeveloperInspectorFactory factory) {
    registeredFactory = factory;
}

DeveloperInspectorFactory developerInspectorFactory() {
    return registeredFactory;
}

void setFileDialogOpen(bool open) {
    dialogOpen = open;
}

bool fileDialogOpen() {
    return dialogOpen;
}

} // namespace Lumira
