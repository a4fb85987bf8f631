// Buffered files with reported failures, and outputs that replace their target atomically.
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorvel {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t buffer_size = 1 << 16;

FileFaults active_faults;

// Takes bytes from a fault budget; false when the budget cannot cover them.
bool spend(long long& budget, std::size_t bytes) {
    if (budget < 0) return true;
    if (static_cast<unsigned long long>(budget) < bytes) {
        budget = 0;
        return false;
    }
    budget -= static_cast<long long>(bytes);
    return true;
}

bool is_directory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

int seek_to(std::FILE* stream, long long position) {
#ifdef _WIN32
    return _fseeki64(stream, position, SEEK_SET);
#else
    return fseeko(stream, static_cast<off_t>(position), SEEK_SET);
#endif
}

long long tell_of(std::FILE* stream) {
#ifdef _WIN32
    return _ftelli64(stream);
#else
    return static_cast<long long>(ftello(stream));
#endif
}

}  // namespace

void set_file_faults(const FileFaults& faults) { active_faults = faults; }

// ---------------------------------------------------------------------------------------
// File

std::optional<File> File::open(const std::string& path, OpenMode mode) {
    if (path.empty() || is_directory(path)) return std::nullopt;
    std::FILE* stream = std::fopen(path.c_str(), mode == OpenMode::binary_read ? "rb" : "r+b");
    if (!stream) return std::nullopt;
    // Our own buffer does the read-ahead; a second one in the stream would only copy twice.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return File(stream, mode);
}

File::File(std::FILE* stream, OpenMode mode) : stream_(stream), mode_(mode), buffer_(buffer_size) {}

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (stream_) std::fclose(stream_);
        stream_ = std::exchange(other.stream_, nullptr);
        mode_ = other.mode_;
        buffer_ = std::move(other.buffer_);
        begin_ = other.begin_;
        end_ = other.end_;
        last_access_ = other.last_access_;
        at_end_ = other.at_end_;
        error_ = other.error_;
    }
    return *this;
}

File::~File() {
    if (stream_) std::fclose(stream_);
}

bool File::fill_buffer() {
    if (at_end_ || error_) return false;
    if (last_access_ == LastAccess::write) {
        if (seek_to(stream_, tell_of(stream_)) != 0) {
            error_ = true;
            return false;
        }
    }
    last_access_ = LastAccess::read;
    begin_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), stream_);
    if (end_ > 0 && !spend(active_faults.read_budget, end_)) {
        end_ = 0;
        error_ = true;
        return false;
    }
    if (end_ == 0) {
        if (std::ferror(stream_))
            error_ = true;
        else
            at_end_ = true;
        return false;
    }
    return true;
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
        if (begin_ == end_ && !fill_buffer()) break;
        const auto n = std::min(size - done, end_ - begin_);
        std::memcpy(out + done, buffer_.data() + begin_, n);
        begin_ += n;
        done += n;
    }
    return done;
}

bool File::sync_for_write() {
    // Unread bytes in our buffer are ahead of the logical position: go back to it.
    if (begin_ != end_ || last_access_ == LastAccess::read) {
        const long long position = tell();
        begin_ = end_ = 0;
        if (seek_to(stream_, position) != 0) return false;
    }
    return true;
}

bool File::write(std::string_view bytes) {
    if (mode_ != OpenMode::binary_update || error_) return false;
    if (!sync_for_write()) {
        error_ = true;
        return false;
    }
    last_access_ = LastAccess::write;
    if (!spend(active_faults.write_budget, bytes.size()) ||
        std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
        error_ = true;
        return false;
    }
    return true;
}

bool File::flush() {
    if (std::fflush(stream_) != 0) error_ = true;
    return !error_;
}

long long File::tell() const {
    const long long position = tell_of(stream_);
    return position < 0 ? position : position - static_cast<long long>(end_ - begin_);
}

bool File::seek(long long position) {
    begin_ = end_ = 0;
    at_end_ = false;
    last_access_ = LastAccess::positioned;
    if (seek_to(stream_, position) != 0) {
        error_ = true;
        return false;
    }
    return true;
}

void File::rewind() { seek(0); }

// ---------------------------------------------------------------------------------------
// OutputFile

namespace {

// The path whose bytes will be replaced: a link is followed so that the file it names
// gets the new content and the link itself stays.
fs::path replacement_target(const std::string& path) {
    fs::path target(path);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) return resolved;
    }
    return target;
}

bool may_write(const fs::path& target) {
    std::error_code ec;
    if (!fs::exists(target, ec)) return true;
    if (fs::is_directory(target, ec)) return false;
#ifdef _WIN32
    return _access(target.string().c_str(), 2) == 0;
#else
    return ::access(target.c_str(), W_OK) == 0;
#endif
}

}  // namespace

std::optional<OutputFile> OutputFile::create(const std::string& target_path) {
    if (target_path.empty()) return std::nullopt;
    const fs::path target = replacement_target(target_path);
    if (target.filename().empty() || !may_write(target)) return std::nullopt;
    fs::path folder = target.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) return std::nullopt;

    static std::minstd_rand random(std::random_device{}());
    OutputFile output;
    output.target_ = target.string();
    for (int attempt = 0; attempt < 100 && !output.stream_; ++attempt) {
        const fs::path candidate =
            folder / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");
        // "x": never reuse a file that happens to exist already.
        output.stream_ = std::fopen(candidate.string().c_str(), "wbx");
        if (output.stream_) output.temporary_ = candidate.string();
        else if (errno != EEXIST) break;
    }
    if (!output.stream_) return std::nullopt;
    output.stream_buffer_ = std::make_unique<char[]>(buffer_size);
    std::setvbuf(output.stream_, output.stream_buffer_.get(), _IOFBF, buffer_size);
    return output;
}

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        abandon();
        stream_ = std::exchange(other.stream_, nullptr);
        stream_buffer_ = std::move(other.stream_buffer_);
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, {});
        error_ = other.error_;
    }
    return *this;
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::abandon() {
    if (stream_) std::fclose(std::exchange(stream_, nullptr));
    if (!temporary_.empty()) {
        std::error_code ec;
        fs::remove(fs::path(std::exchange(temporary_, {})), ec);
    }
}

bool OutputFile::write(std::string_view text) {
    if (error_ || !stream_) return false;
    translated_.clear();
    translated_.reserve(text.size() + text.size() / 16 + 2);
    std::size_t from = 0;
    for (;;) {
        const auto feed = text.find('\n', from);
        if (feed == std::string_view::npos) {
            translated_.append(text.substr(from));
            break;
        }
        translated_.append(text.substr(from, feed - from));
        translated_.append("\r\n");
        from = feed + 1;
    }
    if (!spend(active_faults.write_budget, translated_.size()) ||
        std::fwrite(translated_.data(), 1, translated_.size(), stream_) != translated_.size())
        error_ = true;
    return !error_;
}

bool OutputFile::write_bytes(std::string_view bytes) {
    if (error_ || !stream_) return false;
    if (!spend(active_faults.write_budget, bytes.size()) ||
        std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size())
        error_ = true;
    return !error_;
}

bool OutputFile::flush() {
    if (!stream_ || std::fflush(stream_) != 0) error_ = true;
    return !error_;
}

bool OutputFile::commit() {
    if (!stream_) return false;
    const bool written = !error_ && std::fflush(stream_) == 0 && !std::ferror(stream_);
    const bool closed = std::fclose(std::exchange(stream_, nullptr)) == 0;
    if (!written || !closed) {
        error_ = true;
        abandon();
        return false;
    }
    std::error_code ec;
    const fs::path target(target_);
    if (fs::exists(target, ec)) {
        // A replaced file keeps the permissions it had.
        const auto permissions = fs::status(target, ec).permissions();
        if (!ec) fs::permissions(fs::path(temporary_), permissions, ec);
    }
    fs::rename(fs::path(temporary_), target, ec);
    if (ec) {
        error_ = true;
        abandon();
        return false;
    }
    temporary_.clear();
    return true;
}

}  // namespace quorvel
