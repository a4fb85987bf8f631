// The opening protocol every converter follows, and the reporting helpers they share.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/ui.h"

namespace quorvel {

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

// Moves a finished output over its target. On failure reports "Output-file couldn't be
// written !" and returns false; the target is left as it was.
bool commit_output(Ui& ui, OutputFile& output);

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
                    const std::function<void(const std::string& input_path,
                                             const std::string& output_path)>& work);

void show_error(Ui& ui, std::string_view text);
void set_status(Ui& ui, std::string_view text);

// printf-style formatting into a string of any length.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quorvel
