// Buffered files with reported failures, and outputs that replace their target atomically
// and durably. Everything goes through a few operating-system calls, where the test hook
// can make each of them fail.
#include "platform/file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#endif

namespace quorvel {

namespace {

constexpr std::size_t buffer_size = 1 << 16;
constexpr std::intptr_t no_handle = -1;
constexpr long long writeback_step = 8ll << 20;

FileFaults active_faults;

// Takes up to wanted bytes from the write budget: how many the "disk" still takes.
std::size_t writable_bytes(std::size_t wanted) {
    if (active_faults.write_budget < 0) return wanted;
    const auto granted = std::min<unsigned long long>(wanted, active_faults.write_budget);
    active_faults.write_budget -= static_cast<long long>(granted);
    return static_cast<std::size_t>(granted);
}

std::size_t readable_bytes(std::size_t wanted) {
    if (active_faults.read_budget < 0) return wanted;
    const auto granted = std::min<unsigned long long>(wanted, active_faults.read_budget);
    active_faults.read_budget -= static_cast<long long>(granted);
    return static_cast<std::size_t>(granted);
}

// Everything before the file name, separator included; empty for a bare name.
std::string folder_part(const std::string& path) {
#ifdef _WIN32
    const auto separator = path.find_last_of("/\\:");
#else
    const auto separator = path.rfind('/');
#endif
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string name_part(const std::string& path) { return path.substr(folder_part(path).size()); }

// ---------------------------------------------------------------------------------------
// The operating-system calls. Each returns false, no_handle or -1 on failure.

#ifdef _WIN32

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Paths are bytes in the ANSI code page; the wide calls take them converted, so that
// characters such as the euro sign reach the file system as the user typed them.
std::wstring wide(const std::string& path) {
    if (path.empty()) return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring converted(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), converted.data(), length);
    return converted;
}

// Our temporary file's name is longer than the target's; in its long form it may pass
// MAX_PATH where the target itself does not.
std::wstring wide_temporary(const std::string& path) {
    std::wstring converted = wide(path);
    if (converted.size() < MAX_PATH) return converted;
    const DWORD needed = GetFullPathNameW(converted.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return converted;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(converted.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return converted;
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::intptr_t os_open_existing(const std::string& path, bool update) {
    const std::wstring name = wide(path);
    if (name.empty()) return no_handle;
    // Without backup semantics a folder does not open, which is what we want.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | (update ? GENERIC_WRITE : 0),
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? no_handle : reinterpret_cast<std::intptr_t>(handle);
}

// Exclusive: an existing file of that name is never reused or truncated. *taken tells a
// name clash from other failures.
std::intptr_t os_create_new(const std::string& path, bool* taken) {
    *taken = false;
    if (active_faults.create_fails) return no_handle;
    HANDLE handle = CreateFileW(wide_temporary(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return no_handle;
    }
    return reinterpret_cast<std::intptr_t>(handle);
}

long long os_read(std::intptr_t handle, void* destination, std::size_t size) {
    size = readable_bytes(size);
    if (size == 0) return -1;
    DWORD got = 0;
    if (!ReadFile(as_handle(handle), destination, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &got,
                  nullptr))
        return -1;
    return got;
}

long long os_write(std::intptr_t handle, const char* bytes, std::size_t size) {
    size = writable_bytes(size);
    if (size == 0) return -1;
    DWORD put = 0;
    if (!WriteFile(as_handle(handle), bytes, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &put,
                   nullptr))
        return -1;
    return put;
}

bool os_seek(std::intptr_t handle, long long position) {
    LARGE_INTEGER to;
    to.QuadPart = position;
    return SetFilePointerEx(as_handle(handle), to, nullptr, FILE_BEGIN) != 0;
}

// The size of a regular file, -1 when it has none (a pipe, a device).
long long os_size(std::intptr_t handle) {
    LARGE_INTEGER size;
    if (GetFileType(as_handle(handle)) != FILE_TYPE_DISK || !GetFileSizeEx(as_handle(handle), &size)) return -1;
    return size.QuadPart;
}

bool os_sync(std::intptr_t handle) {
    if (active_faults.sync_fails) return false;
    return FlushFileBuffers(as_handle(handle)) != 0;
}

bool os_close(std::intptr_t handle) {
    const bool closed = CloseHandle(as_handle(handle)) != 0;
    return closed && !active_faults.close_fails;
}

// Fails, among others, when another program holds the target open.
bool os_replace(const std::string& from, const std::string& to) {
    if (active_faults.move_fails) return false;
    return MoveFileExW(wide_temporary(from).c_str(), wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void os_remove(const std::string& path) { DeleteFileW(wide_temporary(path).c_str()); }

// MOVEFILE_WRITE_THROUGH has already put the new name on the disk.
bool os_sync_folder(const std::string&) { return !active_faults.folder_sync_fails; }

// Not mapped on Windows: a read error in a mapped file there is an exception that ends the
// program, and files on network shares make those likelier.
void* os_map(std::intptr_t, std::size_t) { return nullptr; }
void os_unmap(void*, std::size_t) {}
void os_forget(void*, std::size_t) {}

// Windows starts writing dirty pages soon on its own.
void os_start_writeback(std::intptr_t, long long, long long) {}

#else

std::intptr_t os_open_existing(const std::string& path, bool update) {
    int fd;
    do fd = ::open(path.c_str(), (update ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return no_handle;
    struct stat status;
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        return no_handle;
    }
    return fd;
}

std::intptr_t os_create_new(const std::string& path, bool* taken) {
    *taken = false;
    if (active_faults.create_fails) return no_handle;
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) *taken = errno == EEXIST;
    return fd < 0 ? no_handle : fd;
}

// Something that is not a regular file, such as a pipe or a terminal: written into as it is.
std::intptr_t os_open_device(const std::string& path) {
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? no_handle : fd;
}

long long os_read(std::intptr_t handle, void* destination, std::size_t size) {
    size = readable_bytes(size);
    if (size == 0) return -1;
    ssize_t got;
    do got = ::read(static_cast<int>(handle), destination, size);
    while (got < 0 && errno == EINTR);
    return got;
}

long long os_write(std::intptr_t handle, const char* bytes, std::size_t size) {
    size = writable_bytes(size);
    if (size == 0) {
        errno = ENOSPC;
        return -1;
    }
    ssize_t put;
    do put = ::write(static_cast<int>(handle), bytes, size);
    while (put < 0 && errno == EINTR);
    return put;
}

bool os_seek(std::intptr_t handle, long long position) {
    return ::lseek(static_cast<int>(handle), static_cast<off_t>(position), SEEK_SET) >= 0;
}

// The size of a regular file, -1 when it has none (a pipe, a device).
long long os_size(std::intptr_t handle) {
    struct stat status;
    if (::fstat(static_cast<int>(handle), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return static_cast<long long>(status.st_size);
}

bool os_sync(std::intptr_t handle) {
    if (active_faults.sync_fails) return false;
#ifdef __linux__
    return ::fdatasync(static_cast<int>(handle)) == 0;
#else
    return ::fsync(static_cast<int>(handle)) == 0;
#endif
}

// Starts writing a finished range of the file to the disk without waiting for it.
void os_start_writeback(std::intptr_t handle, long long from, long long size) {
#ifdef __linux__
    ::sync_file_range(static_cast<int>(handle), from, size, SYNC_FILE_RANGE_WRITE);
#else
    (void)handle; (void)from; (void)size;
#endif
}

// The first size bytes of a regular file, mapped read-only; null when that fails.
void* os_map(std::intptr_t handle, std::size_t size) {
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    // Every page is read anyway: set them all up in this one call, not one fault at a time.
    flags |= MAP_POPULATE;
#endif
    void* address = ::mmap(nullptr, size, PROT_READ, flags, static_cast<int>(handle), 0);
    return address == MAP_FAILED ? nullptr : address;
}

void os_unmap(void* address, std::size_t size) { ::munmap(address, size); }

// The pages go back to the system's cache; a later read brings them in again, unchanged.
void os_forget(void* address, std::size_t size) { ::madvise(address, size, MADV_DONTNEED); }

bool os_close(std::intptr_t handle) {
    // Never retried after EINTR: the descriptor is gone either way on Linux.
    const bool closed = ::close(static_cast<int>(handle)) == 0;
    return closed && !active_faults.close_fails;
}

bool os_replace(const std::string& from, const std::string& to) {
    if (active_faults.move_fails) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void os_remove(const std::string& path) { ::unlink(path.c_str()); }

// Puts the folder entry of a moved file on the disk. Some file systems cannot sync a
// folder at all; that is no failure of ours.
bool os_sync_folder(const std::string& folder) {
    if (active_faults.folder_sync_fails) return false;
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS;
    ::close(fd);
    return synced;
}

#endif

bool os_write_all(std::intptr_t handle, const char* bytes, std::size_t size) {
    while (size > 0) {
        const long long put = os_write(handle, bytes, size);
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Removing temporary files when Ctrl-C or SIGTERM ends the process. The handler may only
// use what is async-signal-safe, so the names wait in storage set aside beforehand.

#ifndef _WIN32

constexpr int cleanup_slot_count = 16;
constexpr std::size_t cleanup_path_size = 4096;

struct CleanupSlot {
    volatile std::sig_atomic_t armed;
    char path[cleanup_path_size];
};
CleanupSlot cleanup_slots[cleanup_slot_count];

// SIGBUS: a mapped input cut short by another program.
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGBUS};

extern "C" void remove_temporaries_and_end(int signal) {
    const int saved_errno = errno;
    for (auto& slot : cleanup_slots)
        if (slot.armed) ::unlink(slot.path);
    errno = saved_errno;
    // SA_RESETHAND has put the default action back: raised again, the signal ends the
    // process as it would have without us, with the same exit status.
    ::raise(signal);
}

// Looked at anew for every output: the program may have changed an action since.
void install_cleanup_handlers() {
    for (const int signal : cleanup_signals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        // A handler of the program's own, or an ignored signal (nohup), stays as it is.
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = remove_temporaries_and_end;
        sigemptyset(&action.sa_mask);
        for (const int other : cleanup_signals) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

int arm_cleanup(const std::string& path) {
    if (path.size() >= cleanup_path_size) return -1;
    install_cleanup_handlers();
    for (int i = 0; i < cleanup_slot_count; ++i) {
        CleanupSlot& slot = cleanup_slots[i];
        if (slot.armed) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        // The name must be complete before the handler may read it.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.armed = 1;
        return i;
    }
    return -1;
}

void disarm_cleanup(int slot) {
    if (slot >= 0) cleanup_slots[slot].armed = 0;
}

// Creates a new file whose removal is armed before an interrupting signal can act: between
// the two steps the signals wait, so no moment leaves the file behind. SIGBUS is left out:
// it comes from a mapped read, never from here, and blocking it is no help then.
std::intptr_t create_new_with_cleanup(const std::string& path, bool* taken, int* slot) {
    sigset_t waiting, previous;
    sigemptyset(&waiting);
    for (const int signal : cleanup_signals)
        if (signal != SIGBUS) sigaddset(&waiting, signal);
    pthread_sigmask(SIG_BLOCK, &waiting, &previous);
    const std::intptr_t handle = os_create_new(path, taken);
    *slot = handle == no_handle ? -1 : arm_cleanup(path);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return handle;
}

// unlink and rename are each one step of the file system: a handler on another thread
// removes the temporary before the move, which then fails, or finds it moved already.
bool replace_temporary(const std::string& from, const std::string& to, int) { return os_replace(from, to); }

#else

// Windows calls a console's handler on a thread of its own, for Ctrl+C, Ctrl+Break, a
// closed console window, logoff and shutdown, while the conversion goes on. The names wait
// there in the wide form DeleteFileW takes, made beforehand, and each slot changes hands
// only through its state, so the handler never reads a name that is being written.
constexpr int cleanup_slot_count = 16;
constexpr std::size_t cleanup_path_size = 4096;  // wide characters

enum : LONG { slot_free, slot_filling, slot_armed, slot_moving, slot_claimed };

struct CleanupSlot {
    volatile LONG state;
    wchar_t path[cleanup_path_size];
};
CleanupSlot cleanup_slots[cleanup_slot_count];

BOOL WINAPI remove_temporaries_and_end(DWORD) {
    for (CleanupSlot& slot : cleanup_slots) {
        for (;;) {
            const LONG state = InterlockedCompareExchange(&slot.state, slot_claimed, slot_armed);
            if (state == slot_armed) DeleteFileW(slot.path);
            if (state != slot_moving && state != slot_filling) break;
            // A name being stored is waited for. So is a move: deleting a file while it is
            // moved would let the new target vanish with it; the move finishes first, and
            // the target is the old file or wholly the new one.
            Sleep(1);
        }
    }
    // The exit code the default handler gives, but without ExitProcess, whose clean-up
    // could wait on a lock that the interrupted thread holds.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

// A slot that holds the name while the file is made: the handler waits for it, so a Ctrl+C
// between making the file and arming its removal still removes it.
int reserve_cleanup(const std::string& path) {
    const std::wstring name = wide_temporary(path);
    if (name.empty() || name.size() >= cleanup_path_size) return -1;
    // Once, for every output that follows; a dialog program, which has no console, never
    // receives these events. An ignored Ctrl+C (from a parent, or a new process group)
    // stays ignored: Windows then calls no handler for it.
    static const bool installed = SetConsoleCtrlHandler(remove_temporaries_and_end, TRUE) != 0;
    (void)installed;
    for (int i = 0; i < cleanup_slot_count; ++i) {
        CleanupSlot& slot = cleanup_slots[i];
        if (InterlockedCompareExchange(&slot.state, slot_filling, slot_free) != slot_free) continue;
        std::memcpy(slot.path, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        return i;
    }
    return -1;
}

// Armed once the file exists; freed when it was not made (it may be another's file then).
std::intptr_t create_new_with_cleanup(const std::string& path, bool* taken, int* slot) {
    const int reserved = reserve_cleanup(path);
    const std::intptr_t handle = os_create_new(path, taken);
    if (reserved >= 0)
        InterlockedExchange(&cleanup_slots[reserved].state, handle == no_handle ? slot_free : slot_armed);
    *slot = handle == no_handle ? -1 : reserved;
    return handle;
}

// A slot the handler has claimed stays claimed: the handler may still be reading its name.
void disarm_cleanup(int slot) {
    if (slot >= 0) InterlockedCompareExchange(&cleanup_slots[slot].state, slot_free, slot_armed);
}

bool replace_temporary(const std::string& from, const std::string& to, int slot) {
    if (slot >= 0 && InterlockedCompareExchange(&cleanup_slots[slot].state, slot_moving, slot_armed) != slot_armed) {
        // The handler has taken the temporary and is ending the process; the target stays
        // as it was.
        for (;;) Sleep(INFINITE);
    }
    const bool replaced = os_replace(from, to);
    // Armed again either way: after a move the name is gone and removing it does nothing.
    if (slot >= 0) InterlockedExchange(&cleanup_slots[slot].state, slot_armed);
    return replaced;
}

#endif

}  // namespace

void set_file_faults(const FileFaults& faults) { active_faults = faults; }

// ---------------------------------------------------------------------------------------
// File

std::optional<File> File::open(const std::string& path, OpenMode mode) {
    if (path.empty()) return std::nullopt;
    const std::intptr_t handle = os_open_existing(path, mode == OpenMode::binary_update);
    if (handle == no_handle) return std::nullopt;
    return File(handle, mode);
}

File::File(std::intptr_t handle, OpenMode mode) : handle_(handle), mode_(mode), buffer_(buffer_size) {}

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, no_handle);
        mode_ = other.mode_;
        buffer_ = std::move(other.buffer_);
        begin_ = other.begin_;
        end_ = other.end_;
        position_ = other.position_;
        at_end_ = other.at_end_;
        error_ = other.error_;
    }
    return *this;
}

File::~File() { close(); }

void File::close() {
    // Nothing of ours is buffered for writing, so closing cannot lose a byte.
    if (handle_ != no_handle) os_close(std::exchange(handle_, no_handle));
    begin_ = end_ = 0;
}

std::optional<FileView> File::map() const {
    // The fault hook stands in for read(), so a simulated read failure reads.
    if (handle_ == no_handle || position_ != 0 || begin_ != end_ || active_faults.read_budget >= 0) return std::nullopt;
    const long long size = os_size(handle_);
    if (size <= 0 || static_cast<unsigned long long>(size) > SIZE_MAX) return std::nullopt;
    void* address = os_map(handle_, static_cast<std::size_t>(size));
    if (!address) return std::nullopt;
    return FileView(address, static_cast<std::size_t>(size));
}

FileView::FileView(FileView&& other) noexcept { *this = std::move(other); }

FileView& FileView::operator=(FileView&& other) noexcept {
    if (this != &other) {
        if (address_) os_unmap(address_, size_);
        address_ = std::exchange(other.address_, nullptr);
        size_ = std::exchange(other.size_, 0);
        forgotten_ = std::exchange(other.forgotten_, 0);
    }
    return *this;
}

void FileView::forget_before(std::size_t offset) const {
    constexpr std::size_t page = 4096;
    const std::size_t whole = std::min(offset, size_) / page * page;
    if (whole <= forgotten_) return;
    os_forget(static_cast<char*>(address_) + forgotten_, whole - forgotten_);
    forgotten_ = whole;
}

std::size_t FileView::forget_range(std::size_t from, std::size_t to) const {
    constexpr std::size_t page = 4096;
    const std::size_t first = (from + page - 1) / page * page;
    const std::size_t last = std::min(to, size_) / page * page;
    if (last <= first) return from;
    os_forget(static_cast<char*>(address_) + first, last - first);
    return last;
}

FileView::~FileView() {
    if (address_) os_unmap(address_, size_);
}

std::size_t File::read_from_system(char* destination, std::size_t size) {
    if (at_end_ || error_) return 0;
    if (handle_ == no_handle) {
        error_ = true;
        return 0;
    }
    const long long got = os_read(handle_, destination, size);
    if (got < 0) {
        error_ = true;
        return 0;
    }
    if (got == 0) at_end_ = true;
    position_ += got;
    return static_cast<std::size_t>(got);
}

bool File::fill_buffer() {
    begin_ = 0;
    end_ = read_from_system(buffer_.data(), buffer_.size());
    return end_ > 0;
}

bool File::read_line(std::string& line) {
    line.clear();
    for (;;) {
        if (begin_ == end_ && !fill_buffer()) return !line.empty() && !error_;
        const char* start = buffer_.data() + begin_;
        const auto available = end_ - begin_;
        const void* feed = std::memchr(start, '\n', available);
        if (feed) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1;
            line.append(start, length);
            begin_ += length;
            return true;
        }
        line.append(start, available);
        begin_ = end_;
    }
}

std::size_t File::read(void* destination, std::size_t size) {
    auto* out = static_cast<char*>(destination);
    std::size_t done = 0;
    while (done < size) {
        if (begin_ == end_ && size - done >= buffer_.size()) {
            // A large read goes straight into the destination: passing it through our
            // buffer would copy every byte once more.
            const std::size_t got = read_from_system(out + done, size - done);
            if (got == 0) break;
            done += got;
            continue;
        }
        if (begin_ == end_ && !fill_buffer()) break;
        const auto n = std::min(size - done, end_ - begin_);
        std::memcpy(out + done, buffer_.data() + begin_, n);
        begin_ += n;
        done += n;
    }
    return done;
}

bool File::write(std::string_view bytes) {
    if (mode_ != OpenMode::binary_update || error_ || handle_ == no_handle) return false;
    // Bytes read ahead into our buffer lie beyond the logical position: go back to it.
    if (begin_ != end_) {
        const long long position = tell();
        begin_ = end_ = 0;
        if (!os_seek(handle_, position)) {
            error_ = true;
            return false;
        }
        position_ = position;
    }
    if (!os_write_all(handle_, bytes.data(), bytes.size())) {
        error_ = true;
        return false;
    }
    position_ += static_cast<long long>(bytes.size());
    return true;
}

bool File::flush() { return !error_ && handle_ != no_handle; }

long long File::tell() const { return position_ - static_cast<long long>(end_ - begin_); }

bool File::seek(long long position) {
    begin_ = end_ = 0;
    at_end_ = false;
    if (handle_ == no_handle || position < 0 || !os_seek(handle_, position)) {
        error_ = true;
        return false;
    }
    position_ = position;
    return true;
}

long long File::size() const { return handle_ == no_handle ? -1 : os_size(handle_); }

void File::rewind() { seek(0); }

// ---------------------------------------------------------------------------------------
// OutputFile

namespace {

struct Target {
    std::string path;     // the file whose bytes are replaced
    bool direct = false;  // not a regular file: written straight into
};

#ifdef _WIN32

std::optional<Target> replacement_target(const std::string& path) {
    const std::wstring name = wide(path);
    if (name.empty() || name_part(path).empty()) return std::nullopt;
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return std::nullopt;
        return Target{path};
    }
    const std::string folder = folder_part(path);
    if (!folder.empty()) {
        const DWORD folder_attributes = GetFileAttributesW(wide(folder).c_str());
        if (folder_attributes == INVALID_FILE_ATTRIBUTES || !(folder_attributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::nullopt;
    }
    return Target{path};
}

void keep_permissions(std::intptr_t, const std::string&) {}

#else

std::optional<Target> replacement_target(const std::string& path) {
    if (path.empty() || name_part(path).empty()) return std::nullopt;
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode) || ::access(path.c_str(), W_OK) != 0) return std::nullopt;
        if (!S_ISREG(status.st_mode)) return Target{path, true};
    }
    std::string resolved = path;
    struct stat link_status;
    if (::lstat(path.c_str(), &link_status) == 0 && S_ISLNK(link_status.st_mode)) {
        // A link is followed, so that the file it names gets the new content and the
        // link itself stays.
        std::error_code ec;
        const auto canonical = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
        if (ec) return std::nullopt;
        resolved = canonical.string();
    }
    const std::string folder = folder_part(resolved);
    struct stat folder_status;
    if (!folder.empty() && (::stat(folder.c_str(), &folder_status) != 0 || !S_ISDIR(folder_status.st_mode)))
        return std::nullopt;
    return Target{resolved};
}

// A replaced file keeps the permissions it had.
void keep_permissions(std::intptr_t handle, const std::string& target) {
    struct stat status;
    if (::stat(target.c_str(), &status) == 0) ::fchmod(static_cast<int>(handle), status.st_mode & 07777);
}

#endif

std::string temporary_name(const std::string& target, unsigned long number) {
    return folder_part(target) + "." + name_part(target) + "." + std::to_string(number) + ".tmp";
}

}  // namespace

std::optional<OutputFile> OutputFile::create(const std::string& target_path) {
    const auto target = replacement_target(target_path);
    if (!target) return std::nullopt;

    OutputFile output;
    output.target_ = target->path;
    if (target->direct) {
#ifndef _WIN32
        output.handle_ = os_open_device(target->path);
#endif
    } else {
        static std::minstd_rand random(std::random_device{}());
        for (int attempt = 0; attempt < 100 && output.handle_ == no_handle; ++attempt) {
            const std::string candidate = temporary_name(target->path, random());
            bool taken = false;
            output.handle_ = create_new_with_cleanup(candidate, &taken, &output.cleanup_slot_);
            if (output.handle_ != no_handle) {
                output.temporary_ = candidate;
            } else if (!taken) {
                break;
            }
        }
    }
    if (output.handle_ == no_handle) return std::nullopt;
    output.buffer_ = std::make_unique<char[]>(buffer_size);
    return output;
}

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        abandon();
        handle_ = std::exchange(other.handle_, no_handle);
        buffer_ = std::move(other.buffer_);
        used_ = std::exchange(other.used_, 0);
        written_ = std::exchange(other.written_, 0);
        started_ = std::exchange(other.started_, 0);
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, {});
        cleanup_slot_ = std::exchange(other.cleanup_slot_, -1);
        error_ = other.error_;
    }
    return *this;
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::abandon() {
    if (handle_ != no_handle) os_close(std::exchange(handle_, no_handle));
    if (!temporary_.empty()) os_remove(std::exchange(temporary_, {}));
    disarm_cleanup(std::exchange(cleanup_slot_, -1));
    used_ = 0;
}

bool OutputFile::put(const char* bytes, std::size_t size) {
    if (used_ + size > buffer_size) {
        if (!flush()) return false;
        if (size >= buffer_size) {
            if (!os_write_all(handle_, bytes, size)) error_ = true;
            written_ += size;
            return !error_;
        }
    }
    std::memcpy(buffer_.get() + used_, bytes, size);
    used_ += size;
    return true;
}

bool OutputFile::write(std::string_view text) {
    if (error_ || handle_ == no_handle) return false;
    std::size_t from = 0;
    for (;;) {
        const auto feed = text.find('\n', from);
        if (feed == std::string_view::npos) return put(text.data() + from, text.size() - from);
        if (!put(text.data() + from, feed - from) || !put("\r\n", 2)) return false;
        from = feed + 1;
    }
}

bool OutputFile::write_bytes(std::string_view bytes) {
    if (error_ || handle_ == no_handle) return false;
    return put(bytes.data(), bytes.size());
}

bool OutputFile::flush() {
    if (error_ || handle_ == no_handle) {
        error_ = true;
        return false;
    }
    if (used_ > 0 && !os_write_all(handle_, buffer_.get(), used_)) error_ = true;
    written_ += used_;
    used_ = 0;
    if (!error_ && !temporary_.empty() && written_ - started_ >= writeback_step) {
        os_start_writeback(handle_, started_, written_ - started_);
        started_ = written_;
    }
    return !error_;
}

bool OutputFile::commit() {
    if (handle_ == no_handle) return false;
    bool written = flush();
    if (written && !temporary_.empty()) {
        keep_permissions(handle_, target_);
        // On the disk before the move, or a crash could leave the target empty.
        written = os_sync(handle_);
    }
    const bool closed = os_close(std::exchange(handle_, no_handle));
    if (!written || !closed) {
        error_ = true;
        abandon();
        return false;
    }
    if (temporary_.empty()) return true;  // written straight into a pipe or device
    if (!replace_temporary(temporary_, target_, cleanup_slot_)) {
        error_ = true;
        abandon();
        return false;
    }
    temporary_.clear();
    disarm_cleanup(std::exchange(cleanup_slot_, -1));
    // The content is complete under the target's name; should a crash undo the unsynced
    // rename, the old file comes back whole. So a folder that cannot be synced is no
    // reason to report a failure.
    os_sync_folder(folder_part(target_));
    return true;
}

// ---------------------------------------------------------------------------------------
// ScratchFile

std::optional<ScratchFile> ScratchFile::create(std::string_view suffix) {
    std::string folder;
    for (const char* variable : {"TMPDIR", "TEMP", "TMP"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            folder = value;
            break;
        }
    }
#ifdef _WIN32
    if (folder.empty()) folder = ".";
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
#else
    if (folder.empty()) folder = "/tmp";
    if (folder.back() != '/') folder += '/';
#endif
    static std::minstd_rand random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        ScratchFile scratch;
        scratch.path_ = folder + "quorvel-" + std::to_string(random()) + std::string(suffix);
        bool taken = false;
        const std::intptr_t handle = create_new_with_cleanup(scratch.path_, &taken, &scratch.cleanup_slot_);
        if (handle == no_handle) {
            if (taken) continue;
            return std::nullopt;
        }
        os_close(handle);
        return scratch;
    }
    return std::nullopt;
}

ScratchFile::ScratchFile(ScratchFile&& other) noexcept { *this = std::move(other); }

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
        cleanup_slot_ = std::exchange(other.cleanup_slot_, -1);
    }
    return *this;
}

ScratchFile::~ScratchFile() { remove(); }

void ScratchFile::remove() {
    if (!path_.empty()) os_remove(std::exchange(path_, {}));
    disarm_cleanup(std::exchange(cleanup_slot_, -1));
}

bool is_folder(const std::string& path) {
    if (path.empty()) return false;
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

bool make_folder(const std::string& path) {
    if (path.empty()) return false;
#ifdef _WIN32
    return CreateDirectoryW(wide(path).c_str(), nullptr) != 0;
#else
    return ::mkdir(path.c_str(), 0777) == 0;
#endif
}

std::vector<std::string> files_in_folder(const std::string& path) {
    std::vector<std::string> names;
    if (path.empty()) return names;
#ifdef _WIN32
    const bool separated = path.back() == '\\' || path.back() == '/';
    const std::string pattern = path + (separated ? "*" : "\\*");
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const int length = WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, nullptr, 0, nullptr, nullptr);
        if (length <= 1) continue;
        std::string name(static_cast<std::size_t>(length - 1), '\0');
        WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, name.data(), length, nullptr, nullptr);
        names.push_back(std::move(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
#else
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        std::error_code type_error;
        if (entry.is_regular_file(type_error)) names.push_back(entry.path().filename().string());
    }
#endif
    return names;
}

bool remove_file(const std::string& path) {
#ifdef _WIN32
    return DeleteFileW(wide(path).c_str()) != 0;
#else
    return ::unlink(path.c_str()) == 0;
#endif
}

}  // namespace quorvel
