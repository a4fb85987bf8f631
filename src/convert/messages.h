// The texts through which conversions report, exactly as the user sees them.
#pragma once

#include <string_view>

namespace quorvel::messages {

inline constexpr std::string_view title = "Quorvel";
// Each error text starts with ERROR: and a blank line in CR LF form and is shown through
// show_error as an error message.
inline constexpr std::string_view no_input = "ERROR:\r\n\r\nNo Input-file specified !";
inline constexpr std::string_view no_output = "ERROR:\r\n\r\nNo Output-file specified !";
inline constexpr std::string_view no_position = "ERROR:\r\n\r\nNo satellite position specified !";
inline constexpr std::string_view no_output_folder = "ERROR:\r\n\r\nNo Output-folder specified !";
inline constexpr std::string_view output_not_opened = "ERROR:\r\n\r\nOutput-file couldn't be opened !";
inline constexpr std::string_view input_not_opened = "ERROR:\r\n\r\nInput-file couldn't be opened !";
inline constexpr std::string_view output_not_written = "ERROR:\r\n\r\nOutput-file couldn't be written !";
inline constexpr std::string_view input_not_read = "ERROR:\r\n\r\nInput-file couldn't be read !";
// Shown by guard_conversion when a conversion throws std::bad_alloc.
inline constexpr std::string_view out_of_memory = "ERROR:\r\n\r\nNot enough memory !";
// Followed by the reason.
inline constexpr std::string_view conversion_failed = "ERROR:\r\n\r\nThe conversion failed: ";
// printf formats, kept as such so every front formats them the same way.
inline constexpr const char* could_not_open_file = "Couldn't read file: %s\n";
// A printf format taking one int: format_text with 42 gives "42 channels written.".
// write_zapit_xml casts its record count to int for it.
inline constexpr const char* channels_written = "%d channels written.";
// Takes one int and begins with a space.
inline constexpr const char* lines_converted = " (%d) lines converted";
// Takes a string and then an int, in that order; the arguments passed to format_text must match
// these conversions.
inline constexpr const char* invalid_entry = "Error in channellist '%s'.\nEntry %d is invalid.\n";
// A plain text, not a format, so it holds no conversions.
inline constexpr std::string_view searching_tsid = "searching tsid ... (please wait)";
inline constexpr const char* tsids_not_found =
    "INFORMATION:\r\n\r\nbouquet-file generated!\n\n... but %d count tsid's not found in "
    "services-file.\nplease correct the bouquet-file by searching following string -> "
    "tsid=\"????\" !";

}  // namespace quorvel::messages
