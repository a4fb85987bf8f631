// The opening protocol and the reporting helpers shared by every converter.
#include "convert/opening.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <new>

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

std::optional<ConversionFiles> open_conversion_files(Ui& ui, const std::string& input_path,
                                                     const std::string& output_path) {
    auto output = OutputFile::create(output_path);
    if (!output) {
        report_open_failure(ui, output_path, messages::output_not_opened);
        return std::nullopt;
    }
    auto input = open_reported(ui, input_path, OpenMode::binary_read, messages::input_not_opened);
    if (!input) return std::nullopt;  // the abandoned output leaves the target as it was
    return ConversionFiles{std::move(*output), std::move(*input)};
}

bool commit_output(Ui& ui, OutputFile& output) {
    if (output.commit()) return true;
    show_error(ui, messages::output_not_written);
    return false;
}

}  // namespace quorvel

namespace quorvel {

void run_with_paths(Ui& ui, std::string_view status, FieldRef input_field, FieldRef output_field,
                    const std::function<void(const std::string&, const std::string&)>& work) {
    ui.set_cursor(CursorShape::wait);
    set_status(ui, status);
    try {
        // The whole field is the path: a cut path could name another, existing file.
        const std::string input_path = ui.field_text(input_field.window, input_field.control_id);
        if (input_path.empty()) {
            show_error(ui, messages::no_input);
        } else {
            const std::string output_path = ui.field_text(output_field.window, output_field.control_id);
            if (output_path.empty())
                show_error(ui, messages::no_output);
            else
                work(input_path, output_path);
        }
    } catch (const std::bad_alloc&) {
        show_error(ui, messages::out_of_memory);
    } catch (const std::exception& failure) {
        show_error(ui, std::string(messages::conversion_failed) + failure.what());
    } catch (...) {
        show_error(ui, std::string(messages::conversion_failed) + "unknown error");
    }
    ui.set_cursor(CursorShape::arrow);
}

}  // namespace quorvel
