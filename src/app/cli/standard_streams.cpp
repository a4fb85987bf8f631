// Standard input and output for "-" arguments.
#include "app/cli/standard_streams.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "convert/messages.h"

namespace quorvel::cli {

namespace {

// Channel lists are binary: no byte may be taken for a line end on the way.
void make_binary(std::FILE* stream) {
#ifdef _WIN32
    // Text mode on Windows would turn CR LF into LF and end input at Ctrl+Z. Binary mode passes
    // every byte through.
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

}  // namespace

// The failure is reported here, so callers only need to test the optional.
std::optional<ScratchFile> StandardStreams::scratch(CliUi& ui, const char* suffix, std::string_view failure) {
    auto file = ScratchFile::create(suffix);
    if (!file) ui.show_message(failure, MessageIcon::error);
    return file;
}

std::optional<std::string> StandardStreams::input_path(CliUi& ui, const std::string& argument) {
    // Any other argument is returned as typed, without checking that it exists.
    if (argument != standard_stream_name) return argument;
    auto copy = scratch(ui, ".in", messages::input_not_opened);
    if (!copy) return std::nullopt;
    auto file = File::open(copy->path(), OpenMode::binary_update);
    if (!file) {
        ui.show_message(messages::input_not_opened, MessageIcon::error);
        return std::nullopt;
    }
    make_binary(stdin);
    // Input is copied in 64 KiB blocks.
    std::vector<char> block(1 << 16);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), stdin);
        if (got > 0 && !file->write(std::string_view(block.data(), got))) {
            ui.show_message(messages::input_not_read, MessageIcon::error);
            return std::nullopt;
        }
        // A short read means end of file or an error, and ferror below tells which one happened.
        if (got < block.size()) break;
    }
    if (std::ferror(stdin)) {
        ui.show_message(messages::input_not_read, MessageIcon::error);
        return std::nullopt;
    }
    std::string path = copy->path();
    // The path is copied before the move, and the scratch file is kept in scratch_files_ so it
    // lasts beyond this call.
    scratch_files_.push_back(std::move(*copy));
    return path;
}

std::optional<std::string> StandardStreams::output_path(CliUi& ui, const std::string& argument) {
    if (argument != standard_stream_name) return argument;
    auto target = scratch(ui, ".out", messages::output_not_opened);
    if (!target) return std::nullopt;
    std::string path = target->path();
    scratch_files_.push_back(std::move(*target));
    ui.reports_to_stderr = true;
    // This marks the file for deliver(); a later deliver_from would replace it.
    delivered_ = path;
    return path;
}

bool StandardStreams::deliver(CliUi& ui) {
    // No "-" output means there is nothing to copy, which counts as success.
    if (!delivered_) return true;
    auto file = File::open(*delivered_, OpenMode::binary_read);
    bool delivered = file.has_value();
    if (file) {
        make_binary(stdout);
        std::vector<char> block(1 << 16);
        while (delivered) {
            const std::size_t got = file->read(block.data(), block.size());
            if (got > 0 && std::fwrite(block.data(), 1, got, stdout) != got) delivered = false;
            if (got < block.size()) break;
        }
        // A read error or a failed flush also counts as not delivered.
        delivered = delivered && !file->has_error() && std::fflush(stdout) == 0;
    }
    if (!delivered) ui.show_message(messages::output_not_written, MessageIcon::error);
    return delivered;
}

}  // namespace quorvel::cli
