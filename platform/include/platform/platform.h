// The host operating system behind one small interface: virtual memory, executable
// memory, thread naming, dynamic libraries, folders and file mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Virtual memory. A reservation is address space only; commit makes a range readable
// and writable, decommit gives its pages back and makes it inaccessible again. Sizes and
// addresses are multiples of page_size().
void* reserve_memory(std::size_t size);
bool commit_memory(void* address, std::size_t size);
bool decommit_memory(void* address, std::size_t size);
void release_memory(void* address, std::size_t size);
std::size_t page_size();

// Executable memory for generated code: written while read-write, then switched to
// read-execute. A range is never writable and executable at once.
enum class Protection { None, ReadOnly, ReadWrite, ReadExecute };
bool protect_memory(void* address, std::size_t size, Protection protection);
// Read-write pages, rounded up to whole pages; null on failure.
void* allocate_code_memory(std::size_t size);
void free_code_memory(void* address, std::size_t size);

// Thread naming and priority (best effort). Names longer than the 15 bytes Linux keeps
// are cut at a character boundary.
void set_current_thread_name(std::string_view name);
std::string current_thread_name();
// Relative priority as on Windows: -2 lowest … 0 normal … 2 highest. Raising above normal
// needs privileges the program usually lacks; false when the system refused.
bool set_current_thread_priority(int level);

// Dynamic libraries, opened with every symbol bound at once and kept local.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    explicit DynamicLibrary(const std::filesystem::path& path);
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool is_open() const { return handle_ != nullptr; }
    // Null when the library is not open or has no such symbol.
    void* symbol(const char* name) const;
    // Why opening failed; empty when open.
    const std::string& error() const { return error_; }

private:
    void close();

    void* handle_ = nullptr;
    std::string error_;
};
inline constexpr const char* dynamic_library_suffix = ".so";

// Folders.
// $XDG_DATA_HOME/<program id>, else ~/.local/share/<program id>. Not created here.
std::filesystem::path application_data_folder(std::string_view program_id);
std::filesystem::path executable_path();
// Hands a folder or address to the desktop's opener ("xdg-open") as one argument, never
// through a shell. False when the opener could not be started.
bool open_in_shell(const std::string& folder_or_address);

// Read-only file mapping. An empty file maps as open with size 0.
class MappedFile {
public:
    MappedFile() = default;
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool is_open() const { return open_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Keeps the mapped pages in memory; false when the system refuses (limits).
    bool lock();
    void unlock();

private:
    void close();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool open_ = false;
    bool locked_ = false;
};

} // namespace platform
