// Connects the OS emulation to this runtime's game status, exit request, console-thread
// entry and renderer release. The runtime's start calls it before the services start.
#pragma once

namespace tivra {

void register_os_runtime_hooks();

} // namespace tivra
