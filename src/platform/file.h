// The file layer: binary read, binary update in place, and outputs replaced atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>  // kept for the users that relied on it through this header
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

enum class OpenMode { binary_read, binary_update };

// An open file for reading (binary read) or for reading and writing in place (binary
// update: the file must exist and is never truncated). Bytes arrive as they are in the
// file, carriage returns included. Closed when destroyed.
class File {
public:
    // Empty when the file cannot be opened; a folder never opens. On Windows the path is
    // in the ANSI code page, as the user typed or picked it.
    static std::optional<File> open(const std::string& path, OpenMode mode);

    File(File&&) noexcept;
    File& operator=(File&&) noexcept;
    ~File();

    // The next line, up to and including its line feed, or to the end of the file,
    // whatever its length and whatever bytes it holds. False when nothing was read: at
    // the end of the file, or on a read error (has_error tells which).
    bool read_line(std::string& line);
    // Up to size bytes; fewer only at the end of the file or on a read error.
    std::size_t read(void* destination, std::size_t size);
    // Writes at the current position (binary update only); false on failure. The bytes
    // go to the operating system at once.
    bool write(std::string_view bytes);
    bool flush();
    long long tell() const;
    bool seek(long long position);
    // Back to the start; clears the end-of-file indicator.
    void rewind();
    // The file's size in bytes as it stands now, -1 for what has none (a pipe, a device).
    long long size() const;
    bool at_end() const { return at_end_; }
    bool has_error() const { return error_; }
    // Lets the file go before the object ends, so that an output may replace it (Windows
    // refuses to replace an open file). Reads after it fail.
    void close();
    // The whole file mapped read-only, for a reader that would otherwise copy all of it
    // into memory of its own: the pages come straight from the system's cache. Empty when
    // the file cannot be mapped (not a regular file, empty, already read from, or a system
    // without mappings); read it then.
    std::optional<class FileView> map() const;

private:
    File(std::intptr_t handle, OpenMode mode);
    bool fill_buffer();
    // One read of the operating system's; 0 at the end of the file or on a read error.
    std::size_t read_from_system(char* destination, std::size_t size);

    std::intptr_t handle_ = -1;  // a descriptor, or a Windows HANDLE
    OpenMode mode_ = OpenMode::binary_read;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;      // next unread byte in buffer_
    std::size_t end_ = 0;        // end of the valid bytes in buffer_
    long long position_ = 0;     // where the operating system's file pointer stands
    bool at_end_ = false;
    bool error_ = false;
};

// An output written in text mode (every line feed becomes CR LF, on every operating
// system) into a temporary file beside the target, flushed to the disk and moved over
// the target only by commit(). Until then the target keeps every byte; an abandoned
// output, or one whose process is ended by Ctrl-C or SIGTERM, leaves nothing behind. The
// target may be the file a conversion reads from. A target that exists and is not a
// regular file (a FIFO, a terminal, /dev/stdout, /dev/null) is written straight into.
class OutputFile {
public:
    // Empty when the target cannot be replaced: its folder is missing or not writable,
    // it is a folder, or it is a file that may not be written.
    static std::optional<OutputFile> create(const std::string& target_path);

    OutputFile(OutputFile&&) noexcept;
    OutputFile& operator=(OutputFile&&) noexcept;
    ~OutputFile();

    // False once any write has failed (the failure sticks).
    bool write(std::string_view text);
    // Writes the bytes as they are, without the line-end translation: for text that
    // already holds its CR LF line ends.
    bool write_bytes(std::string_view bytes);
    // Hands the buffered bytes to the operating system (not yet to the disk).
    bool flush();
    bool has_error() const { return error_; }
    // Writes out the buffer, syncs the temporary file to the disk, closes it and moves it
    // over the target, then syncs the folder. False, with the target untouched and the
    // temporary file removed, when the write, the sync, the close or the move failed.
    bool commit();

private:
    OutputFile() = default;
    bool put(const char* bytes, std::size_t size);
    void abandon();

    std::intptr_t handle_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    long long written_ = 0;
    long long started_ = 0;
    std::string target_;
    std::string temporary_;  // empty when writing straight into the target
    int cleanup_slot_ = -1;  // where the signal handler finds the temporary's name
    bool error_ = false;
};

// A read-only mapping of a file's bytes, valid while the object lives (the file itself
// may be closed meanwhile). Should another program cut the file short while it is mapped,
// reading the lost part ends the process, as a failing disk would: the outputs' temporary
// files are removed then as on Ctrl-C.
class FileView {
public:
    FileView(FileView&&) noexcept;
    FileView& operator=(FileView&&) noexcept;
    ~FileView();

    std::string_view bytes() const { return {static_cast<const char*>(address_), size_}; }
    // Lets the memory of the bytes before offset go, for a reader that has passed them:
    // they stay readable, brought in again from the system's cache should they be read.
    void forget_before(std::size_t offset) const;
    // The same for the whole pages within [from, to), for readers of several parts at once,
    // each letting go of its own; where the pages let go end (from, where none were).
    std::size_t forget_range(std::size_t from, std::size_t to) const;

private:
    friend class File;
    FileView(void* address, std::size_t size) : address_(address), size_(size) {}

    void* address_ = nullptr;
    std::size_t size_ = 0;
    mutable std::size_t forgotten_ = 0;  // the bytes before it are let go already
};

// A file of the program's own in the system's folder for temporary files (TMPDIR, TEMP or
// TMP, else /tmp), created empty and exclusively; removed when the object ends, and on
// Ctrl-C or SIGTERM. It may be replaced by an OutputFile meanwhile: what bears the name
// at the end is removed.
class ScratchFile {
public:
    static std::optional<ScratchFile> create(std::string_view suffix);

    ScratchFile(ScratchFile&&) noexcept;
    ScratchFile& operator=(ScratchFile&&) noexcept;
    ~ScratchFile();

    const std::string& path() const { return path_; }

private:
    ScratchFile() = default;
    void remove();

    std::string path_;
    int cleanup_slot_ = -1;
};

// Test hook: failures of the operating-system calls beneath File and OutputFile, as a
// full disk, a failing medium or a locked target would give them. Applies to every file
// opened afterwards and to those already open.
struct FileFaults {
    // Bytes the disk still takes (-1: no limit); a write beyond them is cut short and the
    // next one fails, as on a full disk.
    long long write_budget = -1;
    // Bytes that read before reads fail (-1: no limit).
    long long read_budget = -1;
    bool create_fails = false;       // creating an output's temporary file
    bool sync_fails = false;         // fsync, FlushFileBuffers
    bool close_fails = false;        // close reporting a late write error, as NFS does
    bool move_fails = false;         // the rename over the target
    bool folder_sync_fails = false;  // the sync of the folder after the move
};
void set_file_faults(const FileFaults& faults);

// Whether the path names a folder (on Windows in the ANSI code page, as the user typed it).
bool is_folder(const std::string& path);

// Creates the folder (not its parents). False when it cannot be made.
bool make_folder(const std::string& path);

// The names of the regular files directly in a folder, in no particular order; empty for a
// folder that cannot be read. On Windows in the ANSI code page.
std::vector<std::string> files_in_folder(const std::string& path);

// Removes a file; false when it could not be removed (it may not exist).
bool remove_file(const std::string& path);

}  // namespace quorvel
