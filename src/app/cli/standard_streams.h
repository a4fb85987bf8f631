// "-" on the command line: standard input or standard output, through scratch files, so
// the conversions see the ordinary files they always work on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli_ui.h"
#include "platform/file.h"

namespace quorvel::cli {

inline constexpr const char* standard_stream_name = "-";

class StandardStreams {
public:
    // The path a conversion reads: the argument itself, or for "-" a scratch copy of
    // standard input. Nothing after a failure reported through ui.
    std::optional<std::string> input_path(CliUi& ui, const std::string& argument);
    // The path a conversion writes: the argument itself, or for "-" a scratch file whose
    // bytes deliver() copies to standard output once the conversion succeeded, so that a
    // failed conversion writes nothing there.
    std::optional<std::string> output_path(CliUi& ui, const std::string& argument);
    // A file whose final bytes go to standard output (a bouquets file filled in place).
    void deliver_from(const std::string& path) { delivered_ = path; }
    // Copies the output meant for standard output there; false after a reported failure.
    bool deliver(CliUi& ui);

private:
    std::optional<ScratchFile> scratch(CliUi& ui, const char* suffix, std::string_view failure);

    std::vector<ScratchFile> scratch_files_;
    std::optional<std::string> delivered_;
};

}  // namespace quorvel::cli
