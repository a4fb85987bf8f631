// The output path a browse button proposes beside the chosen input file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Only the file name (after the last '\' or '/') changes: the row's suffix ("_new" for the
// browse buttons 1005, 1015 and 1025, "_old" for any other id) goes in front of its last
// dot, or at its end when it has none, and a ".dvb" extension in any letter case becomes
// ".xml". Folder names are left alone, dots and all. An empty path gives nothing.
std::optional<std::string> derive_output_name(std::string_view path, int browse_id);

// The folder part of a path, without its last separator unless that is the root ("C:\",
// "/"); nothing when the path names no folder.
std::optional<std::string> folder_of(std::string_view path);

// What a browse button of the export dialog writes once the user picked path: the field
// left of the button and, for the input, an output folder still empty (folder_text) gets
// the input's folder, so the files land beside it unless the user says otherwise. An input
// that is a folder (a receiver's settings folder) is that folder itself: the converted
// files replace the receiver's own.
struct FieldFill {
    int field;
    std::string text;
    bool operator==(const FieldFill&) const = default;
};
std::vector<FieldFill> export_browse_fills(int browse_id, std::string_view path, std::string_view folder_text,
                                           bool path_is_folder = false);

}  // namespace quorvel
