// The file layer: binary read, binary update in place, and outputs replaced atomically.
#pragma once

#include <cstddef>
#include <cstdio>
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
    // Empty when the file cannot be opened; a folder never opens.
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
    // Writes at the current position (binary update only); false on failure.
    bool write(std::string_view bytes);
    bool flush();
    long long tell() const;
    bool seek(long long position);
    // Back to the start; clears the end-of-file indicator.
    void rewind();
    bool at_end() const { return at_end_; }
    bool has_error() const { return error_; }

private:
    File(std::FILE* stream, OpenMode mode);
    bool fill_buffer();
    bool sync_for_write();

    std::FILE* stream_ = nullptr;
    OpenMode mode_ = OpenMode::binary_read;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // next unread byte in buffer_
    std::size_t end_ = 0;    // end of the valid bytes in buffer_
    // The C library wants a positioning call between a read and a write, either way round.
    enum class LastAccess { positioned, read, write } last_access_ = LastAccess::positioned;
    bool at_end_ = false;
    bool error_ = false;
};

// An output written in text mode (every line feed becomes CR LF, on every operating
// system) into a temporary file beside the target, moved over the target only by
// commit(). Until then the target keeps every byte; an abandoned output leaves nothing
// behind. The target may be the file a conversion reads from.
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
    bool flush();
    bool has_error() const { return error_; }
    // Closes the temporary file and moves it over the target. False, with the target
    // untouched and the temporary file removed, when anything failed on the way.
    bool commit();

private:
    OutputFile() = default;
    void abandon();

    std::FILE* stream_ = nullptr;
    std::unique_ptr<char[]> stream_buffer_;  // ours, so the stream really buffers this much
    std::string target_;
    std::string temporary_;
    bool error_ = false;
    std::string translated_;  // reused buffer for the CR LF translation
};

// Test hook: makes reads and writes fail after a number of bytes, as a full disk or a
// failing medium would. -1 means no limit. Applies to every file opened afterwards and
// to those already open.
struct FileFaults {
    long long write_budget = -1;
    long long read_budget = -1;
};
void set_file_faults(const FileFaults& faults);

}  // namespace quorvel
