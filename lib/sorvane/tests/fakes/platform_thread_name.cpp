// Thread naming for test builds made before the platform library exists.
#include <platform/platform.h>

#include <pthread.h>

namespace platform {

void set_current_thread_name(std::string_view name) {
    const std::string cut(name.substr(0, 15));
    pthread_setname_np(pthread_self(), cut.c_str());
}

std::string current_thread_name() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

} // namespace platform
