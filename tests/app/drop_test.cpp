// Files dropped onto the dialogs: which fields a drop at a point fills, with which text.
#include "app/drop.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

// Readable failures; file-local, so another test may print fills its own way.
static void PrintTo(const FieldFill& fill, std::ostream* out) { *out << fill.field << "=\"" << fill.text << "\""; }

namespace {

// One unit a pixel: the points below read straight off the dialog tables.
constexpr DialogBaseUnits unit_pixels{4, 8};

// Windows paths as raw strings, so the backslashes stay as the drop handler gets them.
const std::string list = R"(D:\lists\sat.dvb)";
const std::string other = R"(D:\lists\other.dvb)";
const std::string folder = R"(D:\box)";

// The second member marks a folder; these single items are the plain drops the cases reuse.
const std::vector<DroppedItem> one_file{{list, false}};
const std::vector<DroppedItem> one_folder{{folder, true}};

// Expected fills are listed in the order drop_fills gives them. folder_text is what the export
// dialog's output folder field already holds, empty by default, and it decides whether a dropped
// input also fills that field.
struct DropCase {
    const char* what;
    int dialog;
    int x, y;
    std::vector<DroppedItem> items;
    std::vector<FieldFill> expected;
    std::string folder_text = "";
};

// Each case's whole vector is compared, so one fill too many, a missing fill or a different order
// fails the case.
void check(const std::vector<DropCase>& cases, DialogBaseUnits base = unit_pixels) {
    for (const DropCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " at " << c.x << "," << c.y);
        EXPECT_EQ(drop_fills(c.dialog, c.x, c.y, base, c.items, c.folder_text), c.expected);
    }
}

// On any row of the main dialog, a file dropped outside the output field fills the input with the
// file and the output with a name made from it. That name ends in _new.xml on the first row of
// each box and _old.xml on the second. On the output field only the output takes the file, and a
// folder fills nothing.
TEST(Drop, EveryRowOfTheMainDialogTakesTheFileAsItsBrowseButtonDoes) {
    struct Row {
        int top, input, output;
        const char* suggested;
    };
    // Field tops 13 + 45 * (k / 2) + 15 * (k % 2).
    const Row rows[] = {
        {13, 1004, 1007, R"(D:\lists\sat_new.xml)"},  {28, 1009, 1012, R"(D:\lists\sat_old.xml)"},
        {58, 1014, 1017, R"(D:\lists\sat_new.xml)"},  {73, 1019, 1022, R"(D:\lists\sat_old.xml)"},
        {103, 1024, 1027, R"(D:\lists\sat_new.xml)"}, {118, 1029, 1032, R"(D:\lists\sat_old.xml)"},
    };
    // Row k = 3 has its fields at 13 + 45 * 1 + 15 * 1 = 73. The input field spans x 27 to 156 and
    // the output field 227 to 356, so 357 is the first pixel past it.
    for (const Row& r : rows) {
        // Input first, then output: the order drop_fills must give.
        const std::vector<FieldFill> both{{r.input, list}, {r.output, r.suggested}};
        check({
            {"input field", main_dialog_id, 27, r.top, one_file, both},
            {"input field, last pixel", main_dialog_id, 156, r.top + 11, one_file, both},
            {"source label", main_dialog_id, 8, r.top + 4, one_file, both},
            {"browse button", main_dialog_id, 170, r.top + 5, one_file, both},
            {"'to' label", main_dialog_id, 185, r.top + 4, one_file, both},
            {"convert button", main_dialog_id, 370, r.top + 5, one_file, both},
            {"right edge of the box", main_dialog_id, 381, r.top + 5, one_file, both},
            {"output field", main_dialog_id, 227, r.top, one_file, {{r.output, list}}},
            {"output field, last pixel", main_dialog_id, 356, r.top + 11, one_file, {{r.output, list}}},
            {"just right of the output field", main_dialog_id, 357, r.top + 5, one_file, both},
            {"folder on the input field", main_dialog_id, 30, r.top + 5, one_folder, {}},
            {"folder on the output field", main_dialog_id, 230, r.top + 5, one_folder, {}},
        });
    }
}

// Box k spans y 3 + 45k to 45 + 45k, so 46 and 47 fall between the first two boxes and 48 opens
// the second. Within a box the upper row reaches down to 27, and the lower row starts at its
// field's top, 28, and ends at the box's bottom. Across, the boxes cover x 2 to 381.
TEST(Drop, InsideAGroupBoxEveryPointBelongsToARowAndOutsideNone) {
    // The first box's two rows, then the first row of the second box.
    const std::vector<FieldFill> dvb_new{{1004, list}, {1007, R"(D:\lists\sat_new.xml)"}};
    const std::vector<FieldFill> dvb_old{{1009, list}, {1012, R"(D:\lists\sat_old.xml)"}};
    const std::vector<FieldFill> bouquets_new{{1014, list}, {1017, R"(D:\lists\sat_new.xml)"}};
    check({
        {"the box's caption", main_dialog_id, 10, 3, one_file, dvb_new},
        {"gap between the rows' fields", main_dialog_id, 30, 27, one_file, dvb_new},
        {"the lower row's top", main_dialog_id, 30, 28, one_file, dvb_old},
        {"below the lower row's field", main_dialog_id, 30, 45, one_file, dvb_old},
        // The boxes are 45 units apart and 43 high.
        {"gap between the boxes", main_dialog_id, 30, 46, one_file, {}},
        {"gap between the boxes, lower edge", main_dialog_id, 30, 47, one_file, {}},
        {"the next box's top", main_dialog_id, 30, 48, one_file, bouquets_new},
        {"left of the boxes", main_dialog_id, 1, 20, one_file, {}},
        {"right of the boxes", main_dialog_id, 382, 20, one_file, {}},
        {"above the boxes", main_dialog_id, 30, 2, one_file, {}},
        {"status line", main_dialog_id, 20, 145, one_file, {}},
        {"beside the status line", main_dialog_id, 300, 145, one_file, {}},
    });
}

// Folders among the items are passed over and the first file wins, its name giving the suggestion
// (other_new.xml). Only folders, or no items, fill nothing, and the update dialog follows the same
// rule.
TEST(Drop, SeveralItemsGiveTheFirstFile) {
    const std::vector<DroppedItem> files{{list, false}, {other, false}};
    const std::vector<DroppedItem> folder_first{{folder, true}, {other, false}, {list, false}};
    check({
        {"two files", main_dialog_id, 30, 60, files, {{1014, list}, {1017, R"(D:\lists\sat_new.xml)"}}},
        {"folder before the files", main_dialog_id, 30, 60, folder_first,
         {{1014, other}, {1017, R"(D:\lists\other_new.xml)"}}},
        {"folder before the files, output field", main_dialog_id, 230, 60, folder_first, {{1017, other}}},
        {"only folders", main_dialog_id, 30, 60, {{folder, true}, {R"(D:\more)", true}}, {}},
        {"nothing", main_dialog_id, 30, 60, {}, {}},
        {"update dialog, folder first", update_dialog_id, 100, 5, folder_first, {{902, other}}},
    });
}

// At each point tried (field, label or Update button) a file fills 902, the services field; a
// folder fills nothing.
TEST(Drop, TheUpdateDialogTakesAFileAnywhere) {
    check({
        {"services field", update_dialog_id, 100, 5, one_file, {{902, list}}},
        {"label", update_dialog_id, 10, 6, one_file, {{902, list}}},
        {"Update button", update_dialog_id, 150, 30, one_file, {{902, list}}},
        {"folder", update_dialog_id, 100, 5, one_folder, {}},
    });
}

// Field k sits at 7 + 16k. The input, k = 1, has its field at 23 to 34 and its row at 21 to 36.
// The output folder, k = 5, ends its row at 87 + 11 + 2 = 100, so 101 is the result line.
TEST(Drop, EachRowOfTheExportDialogFillsWhatItsBrowseButtonWould) {
    // A file on the input row fills 801, and also fills 808 with the file's folder only while
    // folder_text is empty. On the output folder row a file gives its folder, but a folder among
    // the items is taken before it. The position row and the receiver format take nothing.
    const std::vector<DroppedItem> file_then_folder{{list, false}, {folder, true}};
    // Fields at 7 + 16 * k, 12 high; rows from 2 above a field to 2 below it; the receiver
    // format first.
    check({
        {"input field, empty folder", export_dialog_id, 110, 26, one_file, {{801, list}, {808, R"(D:\lists)"}}},
        {"input field, folder given", export_dialog_id, 110, 26, one_file, {{801, list}}, R"(E:\out)"},
        {"input label", export_dialog_id, 10, 26, one_file, {{801, list}}, R"(E:\out)"},
        {"input browse button", export_dialog_id, 265, 26, one_file, {{801, list}}, R"(E:\out)"},
        {"input row's top", export_dialog_id, 110, 21, one_file, {{801, list}}, R"(E:\out)"},
        {"above the input row", export_dialog_id, 110, 20, one_file, {}},
        {"position field", export_dialog_id, 110, 43, one_file, {}},
        {"position row's top", export_dialog_id, 110, 37, one_file, {}},
        {"right of the position field", export_dialog_id, 200, 43, one_file, {}},
        {"satellites field", export_dialog_id, 110, 59, one_file, {{804, list}}},
        {"satellites row's bottom", export_dialog_id, 110, 68, one_file, {{804, list}}},
        {"bouquets row's top", export_dialog_id, 110, 69, one_file, {{806, list}}},
        {"bouquets label", export_dialog_id, 10, 76, one_file, {{806, list}}},
        // A receiver's settings folder is the input, and where the files go unless told.
        {"folder on the input, empty folder", export_dialog_id, 110, 26, one_folder, {{801, folder}, {808, folder}}},
        {"folder on the input, folder given", export_dialog_id, 110, 26, one_folder, {{801, folder}}, R"(E:\out)"},
        {"folder with a closing separator on the input", export_dialog_id, 110, 26, {{folder + "\\", true}},
         {{801, folder}, {808, folder}}},
        // A settings pack as published is a file like any other: it is the input, and the
        // files go beside it unless told.
        {"pack on the input", export_dialog_id, 110, 26, {{R"(D:\downloads\e2-settings.ipk)", false}},
         {{801, R"(D:\downloads\e2-settings.ipk)"}, {808, R"(D:\downloads)"}}},
        // VDR's and dvbv5's channel files too, known by their content when converted.
        {"channels.conf on the input", export_dialog_id, 110, 26, {{R"(D:\vdr\channels.conf)", false}},
         {{801, R"(D:\vdr\channels.conf)"}, {808, R"(D:\vdr)"}}},
        {"dvbv5 scan table on the input", export_dialog_id, 110, 26, {{R"(D:\dvb-s\Astra-19.2E)", false}},
         {{801, R"(D:\dvb-s\Astra-19.2E)"}, {808, R"(D:\dvb-s)"}}},
        {"receiver format", export_dialog_id, 110, 10, one_file, {}},
        {"receiver format, folder", export_dialog_id, 110, 10, one_folder, {}},
        {"folder on the satellites", export_dialog_id, 110, 59, one_folder, {}},
        {"folder on the bouquets", export_dialog_id, 110, 75, one_folder, {}},
        {"folder on the output folder", export_dialog_id, 110, 91, one_folder, {{808, folder}}, R"(E:\out)"},
        {"file on the output folder", export_dialog_id, 110, 91, one_file, {{808, R"(D:\lists)"}}, R"(E:\out)"},
        {"file then folder on the output folder", export_dialog_id, 110, 91, file_then_folder, {{808, folder}}},
        {"file on the input, folder dragged along", export_dialog_id, 110, 26, file_then_folder,
         {{801, list}, {808, R"(D:\lists)"}}},
        {"output folder row's bottom", export_dialog_id, 110, 100, one_folder, {{808, folder}}},
        {"result line", export_dialog_id, 110, 101, one_folder, {}},
        {"Convert button", export_dialog_id, 180, 128, one_file, {}},
        {"left of the dialog", export_dialog_id, -1, 26, one_file, {}},
        {"right of the dialog", export_dialog_id, 282, 26, one_file, {}},
    });
}

// Closing separators are cut, doubled ones too, but a root keeps its separator; "/" cut would be
// empty.
TEST(Drop, FoldersAreShownWithoutAClosingSeparatorButRootsKeepIt) {
    const auto on_folder_field = [](const std::string& path) {
        const std::vector<DroppedItem> items{{path, true}};
        return drop_fills(export_dialog_id, 110, 91, unit_pixels, items, "");
    };
    EXPECT_EQ(on_folder_field("/home/u/box/"), (std::vector<FieldFill>{{808, "/home/u/box"}}));
    EXPECT_EQ(on_folder_field(R"(D:\box\\)"), (std::vector<FieldFill>{{808, R"(D:\box)"}}));
    EXPECT_EQ(on_folder_field("/"), (std::vector<FieldFill>{{808, "/"}}));
    EXPECT_EQ(on_folder_field(R"(C:\)"), (std::vector<FieldFill>{{808, R"(C:\)"}}));
    // A file straight in a root gives the root.
    const std::vector<DroppedItem> rooted{{R"(C:\sat.dvb)", false}};
    // The folder of C:\sat.dvb is the root, and it is given with its separator.
    EXPECT_EQ(drop_fills(export_dialog_id, 110, 91, unit_pixels, rooted, ""),
              (std::vector<FieldFill>{{808, R"(C:\)"}}));
}

// At real base units the edges are the pixels the fronts place the controls at, each
// position and size rounded on its own.
TEST(Drop, EdgesFollowThePixelsOfTheControls) {
    // At 6 x 12 base units, x pixels are units * 6 / 4 and y pixels are units * 12 / 8. So the
    // output field's last pixel is 341 + 195 - 1 = 535 across and 20 + 18 - 1 = 37 down. Below it,
    // at 38 to 41, a point still belongs to the upper row.
    const DialogBaseUnits base{6, 12};
    const std::vector<FieldFill> both{{1004, list}, {1007, R"(D:\lists\sat_new.xml)"}};
    const std::vector<FieldFill> output{{1007, list}};
    // Output field of row 0: x 227 -> 341 (340.5 rounded up), width 130 -> 195; y 13 -> 20,
    // height 12 -> 18. The lower row starts at 28 -> 42; the first box spans x 2 -> 3 to 573.
    check({
            {"left of the output field", main_dialog_id, 340, 25, one_file, both},
            {"output field's first pixel", main_dialog_id, 341, 25, one_file, output},
            {"output field's last pixel", main_dialog_id, 535, 37, one_file, output},
            {"right of the output field", main_dialog_id, 536, 25, one_file, both},
            {"below the output field", main_dialog_id, 280, 38, one_file, both},
            {"last pixel of the upper row", main_dialog_id, 280, 41, one_file, both},
            {"first pixel of the lower row", main_dialog_id, 280, 42, one_file,
             {{1009, list}, {1012, R"(D:\lists\sat_old.xml)"}}},
            {"box's left edge", main_dialog_id, 3, 25, one_file, both},
            {"left of the box", main_dialog_id, 2, 25, one_file, {}},
            {"box's right edge", main_dialog_id, 572, 25, one_file, both},
            {"right of the box", main_dialog_id, 573, 25, one_file, {}},
            // The satellites and bouquets rows meet at 69 units: 103.5 -> 104 pixels.
            {"satellites row's last pixel", export_dialog_id, 200, 103, one_file, {{804, list}}},
            {"bouquets row's first pixel", export_dialog_id, 200, 104, one_file, {{806, list}}},
        },
        base);
}

// Dialog 901 gives no fills, even for a single file.
TEST(Drop, UnknownDialogsTakeNothing) {
    EXPECT_TRUE(drop_fills(901, 30, 20, unit_pixels, one_file, "").empty());
}

}  // namespace
}  // namespace quorvel
