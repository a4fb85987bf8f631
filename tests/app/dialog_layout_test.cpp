// Dialog-unit arithmetic and the shape of the two dialog tables that every front builds from.
#include "app/dialog_layout.h"
#include "receivers/families.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace quorvel {
namespace {

TEST(DialogUnits, RoundLikeWindows) {
    struct Case {
        int a, b, c, expected;
    };
    for (const Case& k : std::vector<Case>{{385, 6, 4, 578},
                                           {155, 12, 8, 233},  // 232.5 rounds up
                                           {13, 6, 4, 20},     // 19.5 rounds up
                                           {-13, 6, 4, -20},   // and away from zero below it
                                           {7, 12, 8, 11},     // 10.5
                                           {1, 1, 3, 0},
                                           {2, 1, 3, 1},
                                           {5, 1, 0, -1}})
        EXPECT_EQ(mul_div(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
}

TEST(DialogUnits, BaseUnitsFromTheFiftyTwoLetters) {
    // Average width 333 / 52 = 6.4 gives 6; 339 / 52 = 6.52 gives 7 (Windows halves
    // the width of 26 pairs and rounds).
    EXPECT_EQ(dialog_base_units(333, 12).x, 6);
    EXPECT_EQ(dialog_base_units(339, 12).x, 7);
    EXPECT_EQ(dialog_base_units(333, 12).y, 12);
    const DialogBaseUnits base{6, 12};
    EXPECT_EQ(dialog_x_to_pixels(130, base), 195);
    EXPECT_EQ(dialog_y_to_pixels(12, base), 18);
}

TEST(DialogTables, AddressedIdsAreUniqueAndFollowTheRowArithmetic) {
    std::map<int, int> count;
    for (const ControlTemplate& c : main_dialog_template().controls) ++count[c.id];
    EXPECT_EQ(count[1001], 3);  // group boxes
    EXPECT_EQ(count[1002], 6);  // left labels
    EXPECT_EQ(count[1003], 6);  // "to" labels
    for (int id = 1004; id <= 1033; ++id) EXPECT_EQ(count[id], 1) << id;
    EXPECT_EQ(count[1035], 1);
    EXPECT_EQ(main_dialog_template().controls.size(), 46u);

    for (int browse : {1005, 1010, 1015, 1020, 1025, 1030}) {
        EXPECT_TRUE(is_browse_button(browse));
        EXPECT_TRUE(is_convert_button(browse + 3));
        EXPECT_FALSE(is_convert_button(browse));
        EXPECT_FALSE(is_browse_button(browse + 3));
    }
    EXPECT_FALSE(is_browse_button(903));
    EXPECT_FALSE(is_convert_button(1035));

    const DialogTemplate& update = update_dialog_template();
    ASSERT_EQ(update.controls.size(), 5u);
    EXPECT_EQ(update.controls[3].kind, ControlKind::default_button);
    EXPECT_EQ(update.controls[3].id, 1);
    // Browse 903 writes 902; 905, where an output name would go, names no control.
    for (const ControlTemplate& c : update.controls) EXPECT_NE(c.id, update_browse_button + 2);
}

TEST(DialogTables, ConvertDialogHoldsEveryControlInTabOrder) {
    const DialogTemplate& d = export_dialog_template();
    EXPECT_EQ(d.id, 800);
    EXPECT_EQ(d.caption, "Convert for other receivers");
    EXPECT_EQ(convert_menu_text, "Convert for other receivers...");
    EXPECT_TRUE(d.modal_frame);
    std::vector<int> tab_order;
    for (const ControlTemplate& c : d.controls) {
        if (c.tab_stop) tab_order.push_back(c.id);
        // Inside the client area, so no control is cut off in any front.
        EXPECT_GE(c.x, 0) << c.id;
        EXPECT_LE(c.x + c.width, d.width) << c.id;
        EXPECT_LE(c.y + c.height, d.height) << c.id;
    }
    EXPECT_EQ(tab_order, (std::vector<int>{816, 801, 802, 803, 819, 804, 805, 806, 807, 808, 809, 1, 2}));
    std::map<int, const ControlTemplate*> by_id;
    for (const ControlTemplate& c : d.controls) by_id[c.id] = &c;
    EXPECT_EQ(by_id.at(1)->kind, ControlKind::default_button);
    EXPECT_EQ(by_id.at(1)->text, "Convert");
    EXPECT_EQ(by_id.at(2)->text, "Close");
    EXPECT_EQ(by_id.at(814)->text, "Bouquets file (optional)");
    EXPECT_EQ(by_id.at(810)->kind, ControlKind::label);
    // The M3U host shares the position's row, its label left of it; it is for that format alone.
    EXPECT_TRUE(export_format_takes_host("M3U playlist"));
    EXPECT_FALSE(export_format_takes_host("enigma2"));
    EXPECT_FALSE(export_format_takes_host(""));
    EXPECT_EQ(by_id.at(export_host_field_id)->y, by_id.at(export_position_field_id)->y);
    EXPECT_EQ(by_id.at(export_host_label_id)->y, by_id.at(export_host_field_id)->y + 2);
    EXPECT_LE(by_id.at(export_host_label_id)->x + by_id.at(export_host_label_id)->width,
              by_id.at(export_host_field_id)->x);
    for (int browse : {802, 805, 807, 809}) {
        EXPECT_EQ(by_id.at(browse)->icon, browse_icon_id) << browse;
        // Each browse button sits on the row of the field it fills, right of it.
        const ControlTemplate& field = *by_id.at(browse - 1);
        EXPECT_EQ(by_id.at(browse)->y, field.y) << browse;
        EXPECT_GT(by_id.at(browse)->x, field.x + field.width) << browse;
    }

    // The receiver format has a row of its own above the input, its label left of it; its
    // list drops down over the rows below, which it leaves free when closed.
    const ControlTemplate& list = *by_id.at(export_target_field_id);
    const ControlTemplate& label = *by_id.at(export_target_label_id);
    EXPECT_EQ(list.kind, ControlKind::drop_down);
    EXPECT_EQ(label.kind, ControlKind::label);
    EXPECT_EQ(label.text, "Receiver format");
    EXPECT_EQ(label.y, list.y + 2);
    EXPECT_LE(label.x + label.width, list.x);
    EXPECT_EQ(d.controls[0].id, export_target_label_id);
    EXPECT_EQ(d.controls[1].id, export_target_field_id);
    const ControlTemplate& input = *by_id.at(export_input_field_id);
    EXPECT_EQ(input.y, list.y + 16);
    EXPECT_LE(list.y + drop_down_closed_height, input.y);
    // With the list open every format shows below the closed box, a line of 10 units each.
    // Every format the program writes is offered.
    std::size_t written = 0;
    for (const FormatRow& row : format_rows)
        if (row.target && row.write) ++written;
    EXPECT_EQ(receiver_formats.size(), written);
    EXPECT_GE(list.height, drop_down_closed_height + static_cast<int>(receiver_formats.size()) * 10);
}

// Rectangles in pixels as the fronts place them, position and size converted each on its
// own: at 100 % (Arial 8 measures 6 x 12 base units at 96 dpi, 6 x 13 on Windows) and at
// 150 % (9 x 18, 10 x 19), no two controls of the convert dialog share a pixel; a closed
// drop-down counts as high as a field.
TEST(DialogTables, ConvertDialogControlsNeverOverlap) {
    struct Rect {
        int left, top, right, bottom;
    };
    for (const DialogBaseUnits base :
         {DialogBaseUnits{6, 12}, DialogBaseUnits{6, 13}, DialogBaseUnits{9, 18}, DialogBaseUnits{10, 19}}) {
        {
            const DialogTemplate* d = &export_dialog_template();
            std::vector<std::pair<int, Rect>> placed;
            for (const ControlTemplate& c : d->controls) {
                const int height = c.kind == ControlKind::drop_down ? drop_down_closed_height : c.height;
                const int left = dialog_x_to_pixels(c.x, base), top = dialog_y_to_pixels(c.y, base);
                placed.push_back({c.id, {left, top, left + dialog_x_to_pixels(c.width, base),
                                         top + dialog_y_to_pixels(height, base)}});
            }
            for (std::size_t i = 0; i < placed.size(); ++i)
                for (std::size_t j = i + 1; j < placed.size(); ++j) {
                    const Rect& a = placed[i].second;
                    const Rect& b = placed[j].second;
                    EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                        << "dialog " << d->id << " at " << base.x << " x " << base.y << ": " << placed[i].first
                        << " and " << placed[j].first;
                }
        }
    }
}

// The logo sits right below the lowest group box, right-aligned, whole or not at all: at
// 96 dpi the strip below the boxes is lower than the logo, from 120 dpi on it holds it.
TEST(DialogTables, LogoBelowTheLowestGroupBoxOrNowhere) {
    const auto client = [](DialogBaseUnits base) {
        return std::pair{dialog_x_to_pixels(main_dialog_template().width, base),
                         dialog_y_to_pixels(main_dialog_template().height, base)};
    };
    for (const DialogBaseUnits base : {DialogBaseUnits{6, 12}, DialogBaseUnits{6, 13}})
        EXPECT_FALSE(logo_place(base, client(base).first, client(base).second)) << base.x << " x " << base.y;
    struct Case {
        DialogBaseUnits base;
        PixelPoint expected;
    };
    // The last box: top 93, height 43 units; at 16 per 8 units 186 + 86 = 272.
    for (const Case& c : {Case{{8, 16}, {770 - logo_width - 10, 272}}, Case{{9, 18}, {866 - logo_width - 10, 306}},
                          Case{{10, 19}, {963 - logo_width - 10, 221 + 102}}}) {
        const auto [width, height] = client(c.base);
        const std::optional<PixelPoint> place = logo_place(c.base, width, height);
        ASSERT_TRUE(place) << c.base.x << " x " << c.base.y;
        EXPECT_EQ(*place, c.expected) << c.base.x << " x " << c.base.y;
        // Whole inside the client area, and right of the status line, which ends at 227 units.
        EXPECT_LE(place->y + logo_height, height);
        EXPECT_GE(place->x, dialog_x_to_pixels(227, c.base));
    }
    // One pixel too low for the logo: none.
    const auto [width, height] = client({9, 18});
    EXPECT_FALSE(logo_place({9, 18}, width, 306 + logo_height - 1));
    EXPECT_TRUE(logo_place({9, 18}, width, 306 + logo_height));
}

}  // namespace
}  // namespace quorvel
