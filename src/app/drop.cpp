// What files dropped onto a dialog fill in, found from the drop point with the dialogs' own layout tables.
#include "app/drop.h"

#include <optional>

#include "convert/control_ids.h"

namespace quorvel {

namespace {

// Client pixels; right and bottom lie outside.
struct PixelRect {
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Place and size converted each on its own, as both fronts create their controls, so the
// rectangle is the pixels the control covers on the screen.
PixelRect pixels_of(const ControlTemplate& c, DialogBaseUnits base) {
    const int left = dialog_x_to_pixels(c.x, base);
    const int top = dialog_y_to_pixels(c.y, base);
    return {left, top, left + dialog_x_to_pixels(c.width, base), top + dialog_y_to_pixels(c.height, base)};
}

const ControlTemplate* find_control(const DialogTemplate& layout, int id) {
    for (const ControlTemplate& c : layout.controls)
        if (c.id == id) return &c;
    return nullptr;
}

// A multiple selection reaches us in an order the user does not see, so a field takes the
// first item it can use rather than refusing the drop over a folder dragged along.
const DroppedItem* first_file(std::span<const DroppedItem> items) {
    for (const DroppedItem& item : items)
        if (!item.is_folder && !item.path.empty()) return &item;
    return nullptr;
}

// Some file managers name a folder with a closing separator; the field shows it as the
// folder picker would. A root keeps its separator, without which "C:" means the drive's
// current folder.
std::string without_closing_separator(std::string_view path) {
    auto is_separator = [](char c) { return c == '\\' || c == '/'; };
    while (path.size() > 1 && is_separator(path.back()) && !(path.size() == 3 && path[1] == ':'))
        path.remove_suffix(1);
    return std::string(path);
}

// A file dropped on the output folder gives its own folder: the outputs land beside it,
// as they do when the input's browse button fills an empty folder field.
std::optional<std::string> folder_to_fill(std::span<const DroppedItem> items) {
    for (const DroppedItem& item : items)
        if (item.is_folder && !item.path.empty()) return without_closing_separator(item.path);
    if (const DroppedItem* file = first_file(items)) return folder_of(file->path);
    return std::nullopt;
}

std::vector<FieldFill> main_dialog_fills(int x, int y, DialogBaseUnits base, std::span<const DroppedItem> items) {
    const DialogTemplate& layout = main_dialog_template();
    std::size_t first_row = 0;
    for (const ControlTemplate& box : layout.controls) {
        if (box.kind != ControlKind::group_box) continue;
        if (first_row + 1 >= conversion_rows.size()) break;
        const ConversionRow& upper = conversion_rows[first_row];
        const ConversionRow& lower = conversion_rows[first_row + 1];
        first_row += 2;
        if (!pixels_of(box, base).contains(x, y)) continue;

        // The box's caption belongs to its first row, and the gap between the rows to the
        // upper one: every point inside a box means one of its rows.
        const ControlTemplate* lower_input = find_control(layout, lower.input_field());
        const bool on_lower = lower_input && y >= dialog_y_to_pixels(lower_input->y, base);
        const ConversionRow& row = on_lower ? lower : upper;

        const DroppedItem* file = first_file(items);
        if (!file) return {};
        const ControlTemplate* output = find_control(layout, row.output_field());
        if (output && pixels_of(*output, base).contains(x, y)) return {{row.output_field(), file->path}};
        std::vector<FieldFill> fills{{row.input_field(), file->path}};
        if (auto name = derive_output_name(file->path, row.browse_button()))
            fills.push_back({row.output_field(), std::move(*name)});
        return fills;
    }
    return {};
}

// The export dialog's rows are 16 units apart with 4 units between their fields; each row
// takes half of the gap on either side. The receiver format's row takes no drop.
constexpr int export_row_margin = 2;

struct ExportRow {
    int field;
    int browse;  // 0: the field is typed, a drop fills nothing
};
constexpr ExportRow export_rows[] = {
    {export_input_field_id, export_input_browse},
    {export_position_field_id, 0},
    {export_satellites_field_id, export_satellites_browse},
    {export_bouquets_field_id, export_bouquets_browse},
    {export_folder_field_id, export_folder_browse},
};

std::vector<FieldFill> export_dialog_fills(int x, int y, DialogBaseUnits base, std::span<const DroppedItem> items,
                                           std::string_view folder_text) {
    const DialogTemplate& layout = export_dialog_template();
    if (x < 0 || x >= dialog_x_to_pixels(layout.width, base)) return {};
    for (const ExportRow& row : export_rows) {
        const ControlTemplate* field = find_control(layout, row.field);
        if (!field) continue;
        if (y < dialog_y_to_pixels(field->y - export_row_margin, base) ||
            y >= dialog_y_to_pixels(field->y + field->height + export_row_margin, base))
            continue;
        if (row.browse == 0) return {};
        // What the row's browse button would have written for the same choice.
        if (row.field == export_folder_field_id) {
            if (auto folder = folder_to_fill(items)) return export_browse_fills(row.browse, *folder, folder_text);
            return {};
        }
        if (const DroppedItem* file = first_file(items)) return export_browse_fills(row.browse, file->path, folder_text);
        // The input also takes a receiver's settings folder, where no file came along.
        if (row.field == export_input_field_id)
            for (const DroppedItem& item : items)
                if (item.is_folder && !item.path.empty())
                    return export_browse_fills(row.browse, without_closing_separator(item.path), folder_text, true);
        return {};
    }
    return {};
}

}  // namespace

std::vector<FieldFill> drop_fills(int dialog_id, int x, int y, DialogBaseUnits base,
                                  std::span<const DroppedItem> items, std::string_view folder_text) {
    switch (dialog_id) {
    case main_dialog_id: return main_dialog_fills(x, y, base, items);
    case update_dialog_id:
        // One field only: wherever the file lands, it can mean nothing else.
        if (const DroppedItem* file = first_file(items)) return {{update_services_field_id, file->path}};
        return {};
    case export_dialog_id: return export_dialog_fills(x, y, base, items, folder_text);
    default: return {};
    }
}

}  // namespace quorvel
