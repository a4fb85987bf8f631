// The conversion ids, the convert-button command and the dispatch to the converters.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace quorvel {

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

inline constexpr int status_line_id = 1035;
inline constexpr int input_field_distance = 4;   // input field = id - 4
inline constexpr int output_field_distance = 1;  // output field = id - 1

// One row of the main dialog. Shared by every front so ids and texts live in one place.
struct ConversionRow {
    ConversionId id;
    int row;                      // k, 0 to 5
    std::string_view group_box;   // "DVB", "bouquets.xml", "services.xml"
    std::string_view source_label;
    std::string_view target_label;
    std::string_view suffix;      // suggested output-name suffix of the row's browse button
    int input_field() const { return id - input_field_distance; }
    int browse_button() const { return id - 3; }
    int target_label_id() const { return id - 2; }
    int output_field() const { return id - output_field_distance; }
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
const ConversionRow* find_conversion_row(int id);

// The command of a convert button: wait cursor, empty status line, the two path checks,
// the converter, arrow cursor.
void run_conversion(Ui& ui, int id);

// Calls the converter of the id; any other number calls nothing. The converters report
// to the user themselves, so their result is not passed on.
void dispatch_conversion(Ui& ui, const std::string& input_path, const std::string& output_path,
                         int id);

}  // namespace quorvel
