// The two dialogs of the window program as toolkit-free tables: ids, kinds, texts, places.
#include "app/dialog_layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "convert/control_ids.h"
#include "receivers/families.h"

namespace quorvel {

namespace {

using K = ControlKind;

// Two rows per group box; fields and buttons of row k have their top at
// 13 + 45 * (k / 2) + 15 * (k % 2), their labels two units lower.
constexpr int row_top(int k) { return 13 + 45 * (k / 2) + 15 * (k % 2); }

constexpr int controls_per_row = 7;
constexpr int main_control_count = 3 * (1 + 2 * controls_per_row) + 1;

constexpr std::array<ControlTemplate, main_control_count> make_main_controls() {
    std::array<ControlTemplate, main_control_count> controls{};
    std::size_t n = 0;
    for (int g = 0; g < 3; ++g) {
        controls[n++] = {1001, K::group_box, 2, 3 + 45 * g, 380, 43,
                         conversion_rows[2 * g].group_box, 0, false};
        for (int k = 2 * g; k < 2 * g + 2; ++k) {
            const ConversionRow& row = conversion_rows[k];
            const int y = row_top(k);
            controls[n++] = {1002, K::label, 7, y + 2, 15, 8, row.source_label, 0, false};
            controls[n++] = {row.id - input_field_distance, K::edit, 27, y, 130, 12, "", 0, true};
            controls[n++] = {row.id - 3, K::icon_button, 162, y, 15, 12, "", browse_icon_id, true};
            controls[n++] = {1003, K::label, 182, y + 2, 10, 8, "to", 0, false};
            controls[n++] = {row.id - 2, K::label, 192, y + 2, 35, 8, row.target_label, 0, false};
            controls[n++] = {row.id - output_field_distance, K::edit, 227, y, 130, 12, "", 0, true};
            controls[n++] = {row.id, K::icon_button, 362, y, 15, 12, "", convert_icon_id, true};
        }
    }
    controls[n++] = {status_line_id, K::sunken_label, 2, 142, 225, 10, "", 0, false};
    return controls;
}

constexpr auto main_controls = make_main_controls();

constexpr ControlTemplate update_controls[] = {
    {901, K::label, 5, 5, 85, 8, "services.xml-file", 0, false},
    {update_services_field, K::edit, 95, 3, 130, 12, "", 0, true},
    {update_browse_button, K::icon_button, 230, 3, 15, 12, "", browse_icon_id, true},
    {update_button, K::default_button, 140, 25, 50, 14, "Update", 0, true},
    {cancel_button, K::push_button, 195, 25, 50, 14, "Cancel", 0, true},
};

// A label and a field with its browse button a row, then the result line and the buttons.
constexpr int export_row(int k) { return 7 + 16 * k; }
// Every receiver format a line of the dropped list, below the closed box, so that the list
// opens without a scroll bar.
constexpr int drop_down_list_height = drop_down_closed_height + static_cast<int>(receiver_formats.size()) * 10;

constexpr ControlTemplate export_controls[] = {
    {export_target_label_id, K::label, 7, export_row(0) + 2, 95, 8, "Receiver format", 0, false},
    {export_target_field_id, K::drop_down, 105, export_row(0), 150, drop_down_list_height, "", 0, true},
    {811, K::label, 7, export_row(1) + 2, 95, 8, "DVB, XML, lamedb or folder", 0, false},
    {export_input_field_id, K::edit, 105, export_row(1), 150, 12, "", 0, true},
    {export_input_browse, K::icon_button, 260, export_row(1), 15, 12, "", browse_icon_id, true},
    {812, K::label, 7, export_row(2) + 2, 95, 8, "Position (19.2E, 30.0W)", 0, false},
    {export_position_field_id, K::edit, 105, export_row(2), 50, 12, "", 0, true},
    // The receiver an M3U playlist names, beside the position, which it takes the room of
    // the browse buttons' column to the right of; enabled only for that format.
    {export_host_label_id, K::label, 162, export_row(2) + 2, 40, 8, "M3U host", 0, false},
    {export_host_field_id, K::edit, 205, export_row(2), 70, 12, "", 0, true},
    {813, K::label, 7, export_row(3) + 2, 95, 8, "satellites.xml (optional)", 0, false},
    {export_satellites_field_id, K::edit, 105, export_row(3), 150, 12, "", 0, true},
    {export_satellites_browse, K::icon_button, 260, export_row(3), 15, 12, "", browse_icon_id, true},
    {814, K::label, 7, export_row(4) + 2, 95, 8, "Bouquets file (optional)", 0, false},
    {export_bouquets_field_id, K::edit, 105, export_row(4), 150, 12, "", 0, true},
    {export_bouquets_browse, K::icon_button, 260, export_row(4), 15, 12, "", browse_icon_id, true},
    {815, K::label, 7, export_row(5) + 2, 95, 8, "Output folder", 0, false},
    {export_folder_field_id, K::edit, 105, export_row(5), 150, 12, "", 0, true},
    {export_folder_browse, K::icon_button, 260, export_row(5), 15, 12, "", browse_icon_id, true},
    // Two lines: the count line of a conversion with bouquets is longer than the dialog is wide.
    {export_result_id, K::label, 7, export_row(6), 268, 16, "", 0, false},
    {convert_button, K::default_button, 170, export_row(6) + 22, 50, 14, "Convert", 0, true},
    {close_button, K::push_button, 225, export_row(6) + 22, 50, 14, "Close", 0, true},
};

constexpr DialogTemplate main_template{main_dialog_id, 385, 155, "Quorvel " QUORVEL_VERSION, "Arial", 8, false,
                               main_controls};
constexpr DialogTemplate update_template{update_dialog_id, 250, 45, "tsid - update for bouquet", "Arial", 8,
                                 true, update_controls};
constexpr DialogTemplate export_template{export_dialog_id, 282, export_row(6) + 42, "Convert for other receivers",
                                         "Arial", 8, true, export_controls};

}  // namespace

const DialogTemplate& main_dialog_template() { return main_template; }
const DialogTemplate& update_dialog_template() { return update_template; }
const DialogTemplate& export_dialog_template() { return export_template; }

bool is_browse_button(int id) {
    for (const ConversionRow& row : conversion_rows)
        if (row.browse_button() == id) return true;
    return false;
}

bool export_format_takes_host(std::string_view item) { return generation_named(item) == Generation::m3u; }

bool is_convert_button(int id) {
    for (const ConversionRow& row : conversion_rows)
        if (row.id == id) return true;
    return false;
}

std::optional<PixelPoint> logo_place(DialogBaseUnits base, int client_width, int client_height) {
    // Top and height are mapped each on its own, as the window system places the group box.
    int top = 0;
    for (const ControlTemplate& c : main_template.controls)
        if (c.kind == K::group_box)
            top = std::max(top, dialog_y_to_pixels(c.y, base) + dialog_y_to_pixels(c.height, base));
    if (top + logo_height > client_height) return std::nullopt;
    return PixelPoint{client_width - logo_width - logo_right_margin, top};
}

int mul_div(int a, int b, int c) {
    if (c == 0) return -1;
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

DialogBaseUnits dialog_base_units(int width_of_52_letters, int font_height) {
    // Windows halves the width of 26 letter pairs and rounds up on .5.
    return {(width_of_52_letters / 26 + 1) / 2, font_height};
}

int dialog_x_to_pixels(int units, DialogBaseUnits base) { return mul_div(units, base.x, 4); }
int dialog_y_to_pixels(int units, DialogBaseUnits base) { return mul_div(units, base.y, 8); }

}  // namespace quorvel
