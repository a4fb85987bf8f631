// The output path a browse button proposes beside the chosen input file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// Only the file name (after the last '\' or '/') changes: the row's suffix ("_new" for the
// browse buttons 1005, 1015 and 1025, "_old" for any other id) goes in front of its last
// dot, or at its end when it has none, and a ".dvb" extension in any letter case becomes
// ".xml". Folder names are left alone, dots and all. An empty path gives nothing.
std::optional<std::string> derive_output_name(std::string_view path, int browse_id);

}  // namespace quorvel
