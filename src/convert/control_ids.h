// The dialog and control ids the core addresses, and the six conversion rows: named once
// here for the core and every front.
#pragma once

#include <array>
#include <string_view>

namespace quorvel {

inline constexpr int main_dialog_id = 1000;
inline constexpr int update_dialog_id = 900;
inline constexpr int export_dialog_id = 800;

// The one-line status text of the main dialog.
inline constexpr int status_line_id = 1035;
// The update dialog's services path field.
inline constexpr int update_services_field_id = 902;

// The export dialog's fields, which the export for current receivers reads and writes.
inline constexpr int export_input_field_id = 801;
inline constexpr int export_position_field_id = 803;
inline constexpr int export_satellites_field_id = 804;
inline constexpr int export_bouquets_field_id = 806;
inline constexpr int export_folder_field_id = 808;
inline constexpr int export_result_id = 810;
// The drop-down that picks the receiver format to write, and its label.
inline constexpr int export_target_field_id = 816;
inline constexpr int export_target_label_id = 817;
// The receiver an M3U playlist's addresses name, and its label; and the firmware whose
// address form it takes, a field no window shows (the command line's --firmware fills it).
inline constexpr int export_host_label_id = 818;
inline constexpr int export_host_field_id = 819;
inline constexpr int export_firmware_field_id = 820;

// Every format a conversion for another receiver writes: the generations of the zapit
// format, oldest first (the new layout is also called api 1), then the other families.
// What each is called and how it is read and written: the table of receivers/families.h.
enum class Generation { old_layout, new_layout, api2, api3, api4, enigma2, vdr, dvbv5, m3u };

// The command number of a convert button; it also names the row's fields by fixed
// distances (input field id - 4, output field id - 1).
enum ConversionId : int {
    dvb_to_xml_new = 1008,
    dvb_to_xml_old = 1013,
    bouquets_old_to_new = 1018,
    bouquets_new_to_old = 1023,
    services_old_to_new = 1028,
    services_new_to_old = 1033,
};

inline constexpr int input_field_distance = 4;   // input field = id - 4
inline constexpr int output_field_distance = 1;  // output field = id - 1

// The bouquets file the update dialog fills: the output field of the old-to-new row.
inline constexpr int bouquets_output_field_id = bouquets_old_to_new - output_field_distance;

// One row of the main dialog. Shared by every front so ids and texts live in one place.
struct ConversionRow {
    ConversionId id;
    int row;                      // k, 0 to 5
    std::string_view group_box;   // "DVB", "bouquets.xml", "services.xml"
    std::string_view source_label;
    std::string_view target_label;
    std::string_view suffix;      // suggested output-name suffix of the row's browse button
    constexpr int input_field() const { return id - input_field_distance; }
    constexpr int browse_button() const { return id - 3; }
    constexpr int target_label_id() const { return id - 2; }
    constexpr int output_field() const { return id - output_field_distance; }
};

inline constexpr std::array<ConversionRow, 6> conversion_rows{{
    {dvb_to_xml_new, 0, "DVB", "DVB", "XML new", "_new"},
    {dvb_to_xml_old, 1, "DVB", "DVB", "XML old", "_old"},
    {bouquets_old_to_new, 2, "bouquets.xml", "OLD", "XML new", "_new"},
    {bouquets_new_to_old, 3, "bouquets.xml", "NEW", "XML old", "_old"},
    {services_old_to_new, 4, "services.xml", "OLD", "XML new", "_new"},
    {services_new_to_old, 5, "services.xml", "NEW", "XML old", "_old"},
}};

// The row of a conversion id, or null for any other number.
constexpr const ConversionRow* find_conversion_row(int id) {
    for (const auto& row : conversion_rows)
        if (row.id == id) return &row;
    return nullptr;
}

}  // namespace quorvel
