// Windows need an X display: without one, this test program starts a private Xvfb, which
// writes its display number to a pipe once it accepts connections.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class VirtualDisplay : public testing::Environment {
public:
    // When DISPLAY is unset or empty, Xvfb is started with -displayfd naming the pipe's write end,
    // which the child inherits.
    void SetUp() override {
        const char *display = std::getenv("DISPLAY");
        if (display != nullptr && display[0] != '\0') {
            return;
        }
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string fd = std::to_string(fds[1]);
        const char *argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                              nullptr};
        const int spawned = posix_spawnp(&server, "Xvfb", nullptr, nullptr, const_cast<char **>(argv), environ);
        // The parent closes its own write end at once, so the read loop reaches end of file if
        // Xvfb exits without writing.
        close(fds[1]);
        ASSERT_EQ(spawned, 0) << "Xvfb could not be started";
        std::string number;
        char c;
        // Xvfb writes its number only once it accepts connections, so this read waits until then
        // and stops at the newline.
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    void TearDown() override {
        // server stays 0 when an existing display was used, so only a server started here is
        // stopped.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

private:
    pid_t server = 0;
};

// Registering during static initialisation makes gtest run SetUp before the first test and
// TearDown after the last. gtest takes ownership of the environment.
const auto *virtualDisplay = testing::AddGlobalTestEnvironment(new VirtualDisplay);

} // namespace
