/*
 * Opens files with flags that keep a pipe from blocking and a terminal from becoming the
 * controlling terminal, then lets read_opened decide from fstat alone whether to read. open_below
 * walks a relative path one folder at a time with openat and O_NOFOLLOW, so a link anywhere below
 * root makes the open fail; the root itself is opened normally. Both public readers hand their
 * descriptor, valid or not, to read_opened, which takes ownership.
 */
#include "platform/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Owns a descriptor for the length of a call.
class Descriptor {
public:
    // Takes ownership of any value; a negative one is never closed, so failed opens can be wrapped
    // too.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// Opening never waits for a pipe's writer; the status check that follows refuses it.
constexpr int file_open_flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Opens `relative` below `root` one component at a time, refusing links at every step.
int open_below(const std::filesystem::path& root, const std::filesystem::path& relative) {
    if (relative.empty() || relative.is_absolute()) {
        return -1;
    }
    Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        return -1;
    }
    std::filesystem::path last;
    for (const std::filesystem::path& part : relative) {
        // An empty part comes from a trailing separator, as in "a/b/"; it is refused along with
        // "." and "..".
        if (part == "." || part == ".." || part.empty()) {
            return -1;
        }
        // A name is opened as a folder only once a later part follows it: for "a/b/c.txt" the loop
        // opens "a" then "b", and "c.txt" is opened after the loop as the file.
        if (!last.empty()) {
            folder.reset(::openat(folder.get(), last.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (folder.get() < 0) {
                return -1;
            }
        }
        last = part;
    }
    return ::openat(folder.get(), last.c_str(), file_open_flags | O_NOFOLLOW);
}

FileReadStatus read_opened(int fd, std::size_t max_size, std::vector<uint8_t>& out) {
    Descriptor file(fd);
    if (file.get() < 0) {
        return FileReadStatus::CannotOpen;
    }
    struct stat status{};
    if (::fstat(file.get(), &status) != 0) {
        return FileReadStatus::ReadFailed;
    }
    if (!S_ISREG(status.st_mode)) {
        return FileReadStatus::NotRegularFile;
    }
    // Checked before allocating, so an oversized file costs no memory; a negative size is refused
    // too.
    if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) > max_size) {
        return FileReadStatus::TooLarge;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    // One byte past the expected end tells a file that grew meanwhile.
    uint8_t probe = 0;
    for (;;) {
        // Once the expected bytes are in, reads go into the one-byte probe, and any byte landing
        // there means the file grew. A file that shrank ends early and is cut to the bytes read.
        uint8_t* into = filled < bytes.size() ? bytes.data() + filled : &probe;
        const std::size_t room = filled < bytes.size() ? bytes.size() - filled : 1;
        const ssize_t got = ::read(file.get(), into, room);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FileReadStatus::ReadFailed;
        }
        if (got == 0) {
            break;
        }
        if (into == &probe) {
            return FileReadStatus::ReadFailed; // changed while being read
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    out = std::move(bytes);
    return FileReadStatus::Read;
}

} // namespace

FileReadStatus read_regular_file(const std::filesystem::path& path, std::size_t max_size,
                                 std::vector<uint8_t>& out) {
    return read_opened(::open(path.c_str(), file_open_flags), max_size, out);
}

FileReadStatus read_regular_file_below(const std::filesystem::path& root, const std::filesystem::path& relative,
                                       std::size_t max_size, std::vector<uint8_t>& out) {
    return read_opened(open_below(root, relative), max_size, out);
}

bool regular_file_exists_below(const std::filesystem::path& root, const std::filesystem::path& relative) {
    Descriptor file(open_below(root, relative));
    struct stat status{};
    return file.get() >= 0 && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace platform
