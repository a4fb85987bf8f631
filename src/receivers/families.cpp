// Looking up the table of format families: by the format written, by an input's bytes, by a name.
#include "receivers/families.h"

namespace quorvel {

const FormatRow* format_row(Generation target) {
    for (const FormatRow& row : format_rows)
        if (row.target == target && row.write) return &row;
    return nullptr;
}

const FormatRow* recognise_format(std::string_view bytes) {
    for (const FormatRow& row : format_rows)
        if (row.recognise && row.read && row.recognise(bytes)) return &row;
    return nullptr;
}

namespace {

// Calls each of the row's --to names until one answers true.
template <typename Each>
bool each_name(const FormatRow& row, Each each) {
    std::string_view names = row.names;
    while (!names.empty()) {
        const std::size_t space = names.find(' ');
        if (each(names.substr(0, space))) return true;
        if (space == std::string_view::npos) break;
        names.remove_prefix(space + 1);
    }
    return false;
}

}  // namespace

std::optional<Generation> generation_named(std::string_view text) {
    for (const FormatRow& row : format_rows) {
        if (!row.target || !row.write) continue;
        if (!row.item.empty() && row.item == text) return row.target;
        if (each_name(row, [&](std::string_view name) { return name == text; })) return row.target;
    }
    return std::nullopt;
}

std::vector<std::string> target_names() {
    std::vector<std::string> names;
    for (const FormatRow& row : format_rows)
        if (row.target && row.write) each_name(row, [&](std::string_view name) {
                names.emplace_back(name);
                return false;
            });
    return names;
}

}  // namespace quorvel
