// The opening protocol and the reporting helpers shared by every converter.
#include "convert/opening.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "convert/control_ids.h"
#include "convert/messages.h"

namespace quorvel {

std::string format_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

void show_error(Ui& ui, std::string_view text) { ui.show_message(text, MessageIcon::error); }

void set_status(Ui& ui, std::string_view text) {
    ui.set_field_text(Window::main_dialog, status_line_id, text);
}

static void report_open_failure(Ui& ui, const std::string& path, std::string_view error_text) {
    ui.write_diagnostic(format_text(messages::could_not_open_file, path.c_str()));
    show_error(ui, error_text);
}

std::optional<File> open_reported(Ui& ui, const std::string& path, OpenMode mode,
                                  std::string_view error_text) {
    auto file = File::open(path, mode);
    if (!file) report_open_failure(ui, path, error_text);
    return file;
}

std::optional<OutputFile> create_reported(Ui& ui, const std::string& path) {
    auto output = OutputFile::create(path);
    if (!output) report_open_failure(ui, path, messages::output_not_opened);
    return output;
}

std::optional<ConversionFiles> open_conversion_files(Ui& ui, const std::string& input_path,
                                                     const std::string& output_path) {
    auto output = create_reported(ui, output_path);
    if (!output) return std::nullopt;
    auto input = open_reported(ui, input_path, OpenMode::binary_read, messages::input_not_opened);
    if (!input) return std::nullopt;  // the abandoned output leaves the target as it was
    return ConversionFiles{std::move(*output), std::move(*input)};
}

bool commit_output(Ui& ui, OutputFile& output) {
    if (output.commit()) return true;
    show_error(ui, messages::output_not_written);
    return false;
}

bool read_whole(File& file, std::string& bytes) {
    constexpr std::size_t block_size = 1 << 20;
    // A regular file is read in one piece into room for all of it: growing a large input
    // block by block copies it again at every doubling. One byte more than its size finds
    // the end at once; a file that grows meanwhile goes on in blocks.
    const long long expected = file.size();
    std::size_t want = expected >= 0 ? static_cast<std::size_t>(expected) + 1 : block_size;
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + want);
        const std::size_t got = file.read(bytes.data() + had, want);
        bytes.resize(had + got);
        if (got < want) return !file.has_error();
        want = block_size;
    }
}

int convert_file(Ui& ui, const std::string& input_path, const std::string& output_path,
                 ByteConversion conversion) {
    return guard_conversion(ui, [&] {
        auto files = open_conversion_files(ui, input_path, output_path);
        if (!files) return 0;
        std::string input;
        {
            // Closed before the output replaces its target: that may be this very file,
            // and Windows refuses to replace a file that is open.
            File source = std::move(files->input);
            if (!read_whole(source, input)) {
                show_error(ui, messages::input_not_read);
                return 0;
            }
        }
        HeldReports held(ui);
        std::string output;
        if (!conversion(held, input, output)) return 0;
        std::string().swap(input);  // the input is not needed while the output is written
        if (!files->output.write_bytes(output)) {
            show_error(ui, messages::output_not_written);
            return 0;  // the abandoned output leaves the target as it was
        }
        if (!commit_output(ui, files->output)) return 0;
        held.release();
        return 1;
    });
}

std::size_t StringSource::read(char* destination, std::size_t size) {
    const std::size_t taken = std::min(size, rest_.size());
    std::memcpy(destination, rest_.data(), taken);
    rest_.remove_prefix(taken);
    return taken;
}

bool StringSink::write(std::string_view bytes) {
    bytes_.append(bytes);
    return true;
}

namespace {

class FileSource : public ByteSource {
public:
    explicit FileSource(File& file) : file_(file) {}
    std::size_t read(char* destination, std::size_t size) override { return file_.read(destination, size); }
    bool failed() const override { return file_.has_error(); }

private:
    File& file_;
};

}  // namespace

int convert_file_streamed(Ui& ui, const std::string& input_path, const std::string& output_path,
                          StreamConversion conversion) {
    return guard_conversion(ui, [&] {
        auto files = open_conversion_files(ui, input_path, output_path);
        if (!files) return 0;
        HeldReports held(ui);
        int result;
        bool read_failed;
        {
            // Closed before the output replaces its target: that may be this very file,
            // and Windows refuses to replace a file that is open.
            File source_file = std::move(files->input);
            FileSource source(source_file);
            OutputSink sink(files->output);
            BackgroundSink background(sink);
            result = conversion(held, source, background);
            if (!background.finish()) result = 0;  // the output's error tells the rest
            read_failed = source.failed();
        }
        if (read_failed) {
            show_error(ui, messages::input_not_read);
            return 0;
        }
        if (files->output.has_error()) {
            show_error(ui, messages::output_not_written);
            return 0;  // the abandoned output leaves the target as it was
        }
        if (!result) return 0;
        if (!commit_output(ui, files->output)) return 0;
        held.release();
        return 1;
    });
}

int guard_conversion(Ui& ui, FunctionRef<int()> work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        show_error(ui, messages::out_of_memory);
    } catch (const std::exception& failure) {
        show_error(ui, std::string(messages::conversion_failed) + failure.what());
    } catch (...) {
        show_error(ui, std::string(messages::conversion_failed) + "unknown error");
    }
    return 0;
}

std::string HeldReports::field_text(Window window, int control_id) {
    return target_.field_text(window, control_id);
}

void HeldReports::set_field_text(Window window, int control_id, std::string_view text) {
    if (window == Window::main_dialog && control_id == status_line_id)
        held_.push_back({true, std::string(text)});
    else
        target_.set_field_text(window, control_id, text);
}

void HeldReports::show_message(std::string_view text, MessageIcon icon) {
    if (icon == MessageIcon::information)
        held_.push_back({false, std::string(text)});
    else
        target_.show_message(text, icon);
}

void HeldReports::set_cursor(CursorShape shape) { target_.set_cursor(shape); }
void HeldReports::run_update_dialog() { target_.run_update_dialog(); }
void HeldReports::write_diagnostic(std::string_view line) { target_.write_diagnostic(line); }

void HeldReports::release() {
    for (const Report& report : held_) {
        if (report.is_status)
            set_status(target_, report.text);
        else
            target_.show_message(report.text, MessageIcon::information);
    }
    held_.clear();
}

}  // namespace quorvel

namespace quorvel {

void run_with_paths(Ui& ui, std::string_view status, FieldRef input_field, FieldRef output_field,
                    FunctionRef<void(const std::string&, const std::string&)> work) {
    ui.set_cursor(CursorShape::wait);
    guard_conversion(ui, [&] {
        set_status(ui, status);
        // The whole field is the path: a cut path could name another, existing file.
        const std::string input_path = ui.field_text(input_field.window, input_field.control_id);
        if (input_path.empty()) {
            show_error(ui, messages::no_input);
            return 0;
        }
        const std::string output_path = ui.field_text(output_field.window, output_field.control_id);
        if (output_path.empty()) {
            show_error(ui, messages::no_output);
            return 0;
        }
        work(input_path, output_path);
        return 1;
    });
    ui.set_cursor(CursorShape::arrow);
}

}  // namespace quorvel
