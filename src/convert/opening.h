// The opening protocol every converter follows, and the reporting helpers they share.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <type_traits>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/ui.h"

namespace quorvel {

// A callable passed down for the length of one call, by reference: unlike std::function it
// never allocates, so running out of memory cannot strike before a guard is in place.
template <typename Signature>
class FunctionRef;

template <typename Result, typename... Args>
class FunctionRef<Result(Args...)> {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
    FunctionRef(F&& f) noexcept  // NOLINT: converts from any callable, as std::function does
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* object, Args... args) -> Result {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          }) {}
    Result operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    Result (*call_)(void*, Args...);
};

struct ConversionFiles {
    OutputFile output;
    File input;
};

// Output first, then input. A failure is reported in its own words (diagnostic line on
// standard output, then the error box) and gives nothing; the input is not tried when
// the output failed.
std::optional<ConversionFiles> open_conversion_files(Ui& ui, const std::string& input_path,
                                                     const std::string& output_path);

// Opens a file for reading or in-place update under the same protocol: on failure the
// diagnostic line and the given box text.
std::optional<File> open_reported(Ui& ui, const std::string& path, OpenMode mode,
                                  std::string_view error_text);

// Starts the replacement of an output under the same protocol: on failure the diagnostic
// line and "Output-file couldn't be opened !".
std::optional<OutputFile> create_reported(Ui& ui, const std::string& path);

// The rest of the file, whole. False on a read error, with the bytes read so far.
bool read_whole(File& file, std::string& bytes);

// Moves a finished output over its target. On failure reports "Output-file couldn't be
// written !" and returns false; the target is left as it was.
bool commit_output(Ui& ui, OutputFile& output);

// A conversion on memory: the input's bytes in, the output file's exact bytes out (line
// ends included), everything the user sees reported through ui. 1 on success, 0 after an
// error it reported.
using ByteConversion = FunctionRef<int(Ui& ui, std::string_view input, std::string& output)>;

// The edge where a conversion meets its files: the opening protocol, the input read whole
// and closed, the conversion, and the output moved over its target, which may be the
// input. What the conversion reports on success (its status text, information boxes)
// reaches the user only once the output has replaced its target, so a failed write never
// sits beside a count that claims it worked. Same result as the conversion; 0 also after
// a reported read or write failure, with the target left as it was.
int convert_file(Ui& ui, const std::string& input_path, const std::string& output_path,
                 ByteConversion conversion);

// Input handed to a conversion block by block, so that a large file need not be held
// whole beside what the conversion makes of it.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes; fewer only at the end of the input or after a read failure.
    virtual std::size_t read(char* destination, std::size_t size) = 0;
    virtual bool failed() const = 0;
};

// Where a conversion puts its output, block by block as it is made.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // False once the bytes could not be taken (the failure sticks).
    virtual bool write(std::string_view bytes) = 0;
};

// Where a conversion's files go: each asked for by its name, once, before it is written.
class OutputFolderSink {
public:
    virtual ~OutputFolderSink() = default;
    // Null when the file cannot be made; the caller has then said why.
    virtual ByteSink* file(std::string_view name) = 0;
};

// A string's bytes as a source.
class StringSource : public ByteSource {
public:
    explicit StringSource(std::string_view bytes) : rest_(bytes) {}
    std::size_t read(char* destination, std::size_t size) override;
    bool failed() const override { return false; }

private:
    std::string_view rest_;
};

// Appends everything to a string.
class StringSink : public ByteSink {
public:
    explicit StringSink(std::string& bytes) : bytes_(bytes) {}
    bool write(std::string_view bytes) override;

private:
    std::string& bytes_;
};

// An output file as a sink: the bytes as they are, their line ends included.
class OutputSink : public ByteSink {
public:
    explicit OutputSink(OutputFile& file) : file_(file) {}
    bool write(std::string_view bytes) override { return file_.write_bytes(bytes); }

private:
    OutputFile& file_;
};

// Hands a conversion's output to the file from a second thread, a block at a time, so
// that making the next blocks and the system's copy of the last ones into its cache go on
// side by side; a few blocks wait their turn, so that a slow moment of either side does
// not stop the other. Only the second thread writes to the target until finish() returns.
// The first megabytes go straight to the target: starting a thread and handing blocks
// over costs more than it saves on all but large outputs.
class BackgroundSink : public ByteSink {
public:
    explicit BackgroundSink(ByteSink& target) : target_(target) {}
    BackgroundSink(const BackgroundSink&) = delete;
    BackgroundSink& operator=(const BackgroundSink&) = delete;
    ~BackgroundSink() override { stop(); }

    bool write(std::string_view bytes) override {
        if (failed_) return false;
        if (straight_ < start_after) {
            straight_ += bytes.size();
            if (!target_.write(bytes)) failed_ = true;
            return !failed_;
        }
        filling_.append(bytes);
        if (filling_.size() >= block_size) hand_over();
        return !failed_;
    }

    // Everything written so far on its way into the target, and the thread gone. False
    // when any of it could not be written.
    bool finish() {
        if (!filling_.empty() && !failed_) hand_over();
        stop();
        return !failed_;
    }

private:
    static constexpr std::size_t block_size = std::size_t{256} << 10;
    static constexpr std::size_t blocks_waiting = 4;
    static constexpr std::size_t start_after = std::size_t{16} << 20;

    void hand_over() {
        if (!thread_.joinable() && !no_thread_) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::exception&) {
                no_thread_ = true;
            }
        }
        if (no_thread_) {
            if (!target_.write(filling_)) failed_ = true;
        } else {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return waiting_.size() < blocks_waiting; });
            waiting_.push_back(std::move(filling_));
            changed_.notify_all();
            // A written block's string again, with its room.
            filling_ = spare_.empty() ? std::string() : std::move(spare_.back());
            if (!spare_.empty()) spare_.pop_back();
        }
        filling_.clear();
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !waiting_.empty() || done_; });
            if (waiting_.empty()) return;  // done, and nothing left
            std::string block = std::move(waiting_.front());
            waiting_.pop_front();
            changed_.notify_all();
            lock.unlock();
            if (!failed_ && !target_.write(block)) failed_ = true;
            lock.lock();
            spare_.push_back(std::move(block));
        }
    }

    void stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    ByteSink& target_;
    std::size_t straight_ = 0;  // bytes written straight to the target
    std::string filling_;       // the conversion's side
    std::deque<std::string> waiting_;  // blocks handed over, not yet written
    std::vector<std::string> spare_;   // written blocks, for their room
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;  // no block will follow
    bool no_thread_ = false;
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

// A conversion over a source and a sink: 1 on success; 0 after an error it reported, or
// after the source or the sink failed, which it leaves to whoever attached them to say.
using StreamConversion = FunctionRef<int(Ui& ui, ByteSource& input, ByteSink& output)>;

// As convert_file, for a conversion that reads its input in blocks and writes its output
// as it goes: the output file takes each block at once, so neither file is held whole
// in memory. A failed read is reported with "Input-file couldn't be read !", a failed
// write with "Output-file couldn't be written !"; the target is then left as it was.
int convert_file_streamed(Ui& ui, const std::string& input_path, const std::string& output_path,
                          StreamConversion conversion);

// Runs work and turns anything it throws into an error box: "Not enough memory !" for an
// allocation failure, "The conversion failed: " and the reason for anything else. The
// result of work, or 0 after such a box.
int guard_conversion(Ui& ui, FunctionRef<int()> work);

// Passes everything through to another Ui except the reports of success (status texts
// and information boxes), which it keeps until release() hands them on in their order.
// Error boxes go through at once.
class HeldReports : public Ui {
public:
    explicit HeldReports(Ui& target) : target_(target) {}
    std::string field_text(Window window, int control_id) override;
    void set_field_text(Window window, int control_id, std::string_view text) override;
    void show_message(std::string_view text, MessageIcon icon) override;
    void set_cursor(CursorShape shape) override;
    void run_update_dialog() override;
    void write_diagnostic(std::string_view line) override;
    void release();

private:
    struct Report {
        bool is_status;
        std::string text;
    };
    Ui& target_;
    std::vector<Report> held_;
};

// A dialog field, named by its window and control id.
struct FieldRef {
    Window window;
    int control_id;
};

// The frame of every command that works on two path fields: wait cursor, the status text
// (empty for a conversion), the input field, then the output field, each refused when
// empty, the work, and the arrow cursor on every path. Nothing thrown by the work
// escapes: running out of memory and any other failure end in an error box.
void run_with_paths(Ui& ui, std::string_view status, FieldRef input_field, FieldRef output_field,
                    FunctionRef<void(const std::string& input_path, const std::string& output_path)> work);

void show_error(Ui& ui, std::string_view text);
void set_status(Ui& ui, std::string_view text);

// printf-style formatting into a string of any length.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quorvel
