// The output path a browse button proposes beside the chosen input file.
#include "app/output_name.h"

#include <algorithm>
#include <cctype>

#include "app/dialog_layout.h"
#include "convert/control_ids.h"

namespace quorvel {

namespace {

// Compares the lengths first, then byte by byte through unsigned char, so tolower never gets a
// negative value for bytes above 127.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

std::optional<std::string> derive_output_name(std::string_view path, int browse_id) {
    if (path.empty()) return std::nullopt;

    // Stays "_old" unless a conversion row's browse button matches browse_id; if several match,
    // the last one wins.
    std::string_view suffix = "_old";
    for (const ConversionRow& row : conversion_rows)
        if (row.browse_button() == browse_id) suffix = row.suffix;

    // Windows paths may use either separator; both are checked so the rule is the same
    // on every platform.
    const std::size_t separator = path.find_last_of("\\/");
    const std::size_t name_start = separator == std::string_view::npos ? 0 : separator + 1;
    const std::size_t dot = path.rfind('.');
    // The last dot counts only inside the file name. For example, "C:\a.b\list" has its separator
    // at 6 and its dot at 4, so it has no extension and gets the suffix at its end.
    const bool has_extension = dot != std::string_view::npos && dot >= name_start;

    std::string result(path.substr(0, has_extension ? dot : path.size()));
    result += suffix;
    if (has_extension) {
        const std::string_view extension = path.substr(dot);
        // With suffix "_old", "C:\lists\SAT.DVB" becomes "C:\lists\SAT_old.xml".
        result += equals_ignoring_case(extension, ".dvb") ? std::string_view(".xml") : extension;
    }
    return result;
}

std::optional<std::string> folder_of(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/");
    // A bare name such as "list.xml" names no folder, so the export input then leaves the output
    // folder empty.
    if (separator == std::string_view::npos) return std::nullopt;
    // "C:\x" and "/x" keep their separator: without it "C:" means the drive's current folder.
    const bool root = separator == 0 || (separator == 2 && path[1] == ':');
    return std::string(path.substr(0, root ? separator + 1 : separator));
}

std::vector<FieldFill> export_browse_fills(int browse_id, std::string_view path, std::string_view folder_text,
                                           bool path_is_folder) {
    std::vector<FieldFill> fills;
    // An empty pick fills nothing, not even the input field.
    if (path.empty()) return fills;
    switch (browse_id) {
    case export_input_browse:
        fills.push_back({export_input_field_id, std::string(path)});
        // An output folder the user already filled is kept; only the input field changes.
        if (!folder_text.empty()) break;
        if (path_is_folder) fills.push_back({export_folder_field_id, std::string(path)});
        else if (auto folder = folder_of(path)) fills.push_back({export_folder_field_id, *folder});
        break;
    case export_satellites_browse: fills.push_back({export_satellites_field_id, std::string(path)}); break;
    case export_bouquets_browse: fills.push_back({export_bouquets_field_id, std::string(path)}); break;
    case export_folder_browse: fills.push_back({export_folder_field_id, std::string(path)}); break;
    // Ids of other buttons fill nothing.
    default: break;
    }
    return fills;
}

}  // namespace quorvel
