// The host operating system behind one small interface: virtual memory, executable
// memory, thread naming, dynamic libraries, folders and file mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Virtual memory. A reservation is address space only; commit makes a range readable
// and writable.
void* reserve_memory(std::size_t size);
bool commit_memory(void* address, std::size_t size);
bool decommit_memory(void* address, std::size_t size);
void release_memory(void* address, std::size_t size);
std::size_t page_size();

// Executable memory for generated code: written while read-write, then switched to
// read-execute. A range is never writable and executable at once.
enum class Protection { None, ReadOnly, ReadWrite, ReadExecute };
bool protect_memory(void* address, std::size_t size, Protection protection);
void* allocate_code_memory(std::size_t size);
void free_code_memory(void* address, std::size_t size);

// Thread naming and priority (best effort).
void set_current_thread_name(std::string_view name);
std::string current_thread_name();
void set_current_thread_priority(int level);

// Dynamic libraries.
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
    void* symbol(const char* name) const;
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};
inline constexpr const char* dynamic_library_suffix = ".so";

// Folders.
std::filesystem::path application_data_folder(std::string_view program_id);
std::filesystem::path executable_path();
bool open_in_shell(const std::string& folder_or_address);

// Read-only file mapping.
class MappedFile {
public:
    MappedFile() = default;
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool is_open() const { return data_ != nullptr; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool lock();
    void unlock();

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool locked_ = false;
};

} // namespace platform
