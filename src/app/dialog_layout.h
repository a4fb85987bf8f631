// The two dialogs of the window program as toolkit-free tables: ids, kinds, texts, places.
#pragma once

#include "convert/control_ids.h"

#include <optional>
#include <span>
#include <string_view>

namespace quorvel {

enum class ControlKind {
    group_box,
    label,            // static text, left-aligned
    sunken_label,     // static text, left-aligned, sunken border, one line that ends in an
                      // ellipsis where it is too long, the whole text its tooltip (the status line)
    edit,             // single-line edit with border, scrolls horizontally
    drop_down,        // a list to choose from that takes no typing; its height is the extent
                      // with the list dropped down, as a resource script gives it
    icon_button,      // push button that shows only an icon
    push_button,
    default_button,   // the push button that Enter presses
};

// One control; positions and sizes in dialog units.
struct ControlTemplate {
    int id;
    ControlKind kind;
    int x, y, width, height;
    std::string_view text;
    int icon;  // resource number of the icon an icon button shows, 0 for none
    bool tab_stop;
};

struct DialogTemplate {
    int id;
    int width, height;  // client area, dialog units
    std::string_view caption;
    std::string_view font_face;
    int font_points;
    bool modal_frame;
    std::span<const ControlTemplate> controls;  // creation order, which is also the tab order
};

// Resource numbers of the images.
inline constexpr int app_icon_id = 242;
inline constexpr int browse_icon_id = 243;
inline constexpr int convert_icon_id = 244;
inline constexpr int logo_bitmap_id = 111;
inline constexpr int logo_width = 139;
inline constexpr int logo_height = 35;
// Pixels, not dialog units: the logo's distance from the client area's right edge.
inline constexpr int logo_right_margin = 10;

inline constexpr int update_services_field = update_services_field_id;
inline constexpr int update_browse_button = 903;
inline constexpr int update_button = 1;
inline constexpr int cancel_button = 2;

// A closed drop-down is as high as a field; Windows sizes it from its font, at most as high
// as the row it sits on.
inline constexpr int drop_down_closed_height = 12;

// The dialog that converts for other receivers (its ids name it the export dialog): its
// browse buttons sit right of the field they fill.
inline constexpr int export_input_browse = 802;
inline constexpr int export_satellites_browse = 805;
inline constexpr int export_bouquets_browse = 807;
inline constexpr int export_folder_browse = 809;
inline constexpr int convert_button = 1;
inline constexpr int close_button = 2;
// The entry of the main dialog's system menu (and context menu) that opens it; Ctrl+E too.
inline constexpr int convert_menu_command = 0x0110;
inline constexpr std::string_view convert_menu_text = "Convert for other receivers...";

const DialogTemplate& main_dialog_template();
const DialogTemplate& update_dialog_template();
const DialogTemplate& export_dialog_template();

bool is_browse_button(int id);   // the six browse buttons of the main dialog
bool is_convert_button(int id);  // the six convert buttons, whose ids are ConversionIds

// Whether the export dialog's format (an item of its drop-down) names a receiver by its host:
// the M3U host field is enabled for it alone.
bool export_format_takes_host(std::string_view item);
// Where the windows keep the last M3U host between runs: Qt's settings of organisation and
// application "Quorvel", Windows' registry under HKEY_CURRENT_USER\Software\Quorvel.
inline constexpr std::string_view settings_name = "Quorvel";
inline constexpr std::string_view host_setting = "M3uHost";

// The file-open dialog of every browse button, filters in the order shown, the first
// one preselected.
struct FileFilter {
    std::string_view description;
    std::string_view pattern;
};
inline constexpr std::string_view open_dialog_title = "Quorvel";
inline constexpr FileFilter open_dialog_filters[] = {
    {"All files (*.*)", "*.*"},
    {"dvb files (*.dvb)", "*.DVB"},
    {"bin files (*.bin)", "*.BIN"},
    {"xml files (*.xml)", "*.XML"},
};
// The export dialog's input takes every kind of source, so all are offered first; enigma2's
// lamedb files have no extension and are matched by their whole names; VDR's channels.conf
// and dvbv5's dvb_channel.conf end in .conf (dvbv5's scan tables have no extension at all).
// Settings packs as list makers publish them come next, on their own for a folder full of
// downloads.
inline constexpr FileFilter export_input_filters[] = {
    {"Channel lists and settings archives (*.dvb;*.xml;lamedb;lamedb5;*.conf;*.zip;*.ipk;*.tar;*.tar.gz;*.tgz;"
     "*.tar.xz;*.tar.bz2)",
     "*.dvb;*.xml;lamedb;lamedb5;*.conf;*.zip;*.ipk;*.tar;*.tar.gz;*.tgz;*.tar.xz;*.tar.bz2"},
    {"Settings archives (*.zip;*.ipk;*.tar;*.tar.gz;*.tgz;*.tar.xz;*.tar.bz2)",
     "*.zip;*.ipk;*.tar;*.tar.gz;*.tgz;*.tar.xz;*.tar.bz2"},
    {"All files (*.*)", "*.*"},
};
inline constexpr FileFilter export_xml_filters[] = {
    {"xml files (*.xml)", "*.XML"},
    {"All files (*.*)", "*.*"},
};

// Dialog units to pixels as Windows computes them for a dialog font. The horizontal base
// is the font's average character width, taken over the 52 letters A-Z and a-z and
// rounded; the vertical base is the font's height.
struct DialogBaseUnits {
    int x;
    int y;
};
DialogBaseUnits dialog_base_units(int width_of_52_letters, int font_height);
int dialog_x_to_pixels(int units, DialogBaseUnits base);
int dialog_y_to_pixels(int units, DialogBaseUnits base);

// Where the main dialog's logo goes, in client pixels, the dialog laid out with base and its
// client area client_width x client_height: right below the lowest group box, right-aligned
// at logo_right_margin. The strip below the boxes grows with the font, so a fixed row would
// put the logo over the last fields at larger fonts. Nothing where that strip is lower than
// the logo (small fonts): a logo cut by the window's edge looks broken, and drawn higher it
// would cover the box.
struct PixelPoint {
    int x;
    int y;
    bool operator==(const PixelPoint&) const = default;
};
std::optional<PixelPoint> logo_place(DialogBaseUnits base, int client_width, int client_height);

// a * b / c rounded half away from zero, as Windows' MulDiv does.
int mul_div(int a, int b, int c);

}  // namespace quorvel
