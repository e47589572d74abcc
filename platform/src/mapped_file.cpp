/*
 * Maps a regular file read-only and private for the object's lifetime. open_ is kept apart from
 * data_ because an empty file is open with no mapping. locked_ records an mlock, so close, the
 * destructor and move-assignment unlock before unmapping. A move hands both the mapping and the
 * lock to the new owner.
 */
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {

MappedFile::MappedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    // Folders, devices and pipes fail this check and leave the object closed.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // A zero-length mmap fails, so an empty file is reported open with null data and size 0.
        if (info.st_size == 0) {
            open_ = true;
        } else {
            void* mapping = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapping != MAP_FAILED) {
                data_ = static_cast<std::uint8_t*>(mapping);
                size_ = static_cast<std::size_t>(info.st_size);
                open_ = true;
            }
        }
    }
    // The mapping stays valid after the descriptor is closed.
    ::close(fd);
}

MappedFile::~MappedFile() {
    close();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      open_(std::exchange(other.open_, false)), locked_(std::exchange(other.locked_, false)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        close();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        open_ = std::exchange(other.open_, false);
        locked_ = std::exchange(other.locked_, false);
    }
    return *this;
}

void MappedFile::close() {
    unlock();
    if (data_ != nullptr) {
        munmap(data_, size_);
    }
    data_ = nullptr;
    size_ = 0;
    open_ = false;
}

bool MappedFile::lock() {
    if (!open_) {
        return false;
    }
    // Locking an empty or already locked file succeeds without calling mlock.
    if (!locked_ && size_ > 0) {
        if (mlock(data_, size_) != 0) {
            return false;
        }
        locked_ = true;
    }
    return true;
}

void MappedFile::unlock() {
    if (locked_) {
        munlock(data_, size_);
        locked_ = false;
    }
}

} // namespace platform
