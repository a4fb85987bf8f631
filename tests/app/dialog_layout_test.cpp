// Dialog-unit arithmetic and the shape of the two dialog tables that every front builds from.
#include "app/dialog_layout.h"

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

TEST(DialogTables, ExportDialogHoldsEveryControlInTabOrder) {
    const DialogTemplate& d = export_dialog_template();
    EXPECT_EQ(d.id, 800);
    EXPECT_EQ(d.caption, "Export for current receivers (api 4)");
    EXPECT_TRUE(d.modal_frame);
    std::vector<int> tab_order;
    for (const ControlTemplate& c : d.controls) {
        if (c.tab_stop) tab_order.push_back(c.id);
        // Inside the client area, so no control is cut off in any front.
        EXPECT_GE(c.x, 0) << c.id;
        EXPECT_LE(c.x + c.width, d.width) << c.id;
        EXPECT_LE(c.y + c.height, d.height) << c.id;
    }
    EXPECT_EQ(tab_order, (std::vector<int>{801, 802, 803, 804, 805, 806, 807, 808, 809, 1, 2}));
    std::map<int, const ControlTemplate*> by_id;
    for (const ControlTemplate& c : d.controls) by_id[c.id] = &c;
    EXPECT_EQ(by_id.at(1)->kind, ControlKind::default_button);
    EXPECT_EQ(by_id.at(1)->text, "Export");
    EXPECT_EQ(by_id.at(2)->text, "Close");
    EXPECT_EQ(by_id.at(810)->kind, ControlKind::label);
    for (int browse : {802, 805, 807, 809}) {
        EXPECT_EQ(by_id.at(browse)->icon, browse_icon_id) << browse;
        // Each browse button sits on the row of the field it fills, right of it.
        const ControlTemplate& field = *by_id.at(browse - 1);
        EXPECT_EQ(by_id.at(browse)->y, field.y) << browse;
        EXPECT_GT(by_id.at(browse)->x, field.x + field.width) << browse;
    }
}

}  // namespace
}  // namespace quorvel
