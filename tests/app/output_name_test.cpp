// The output names a browse button proposes, for every kind of path the file dialog can give.
#include "app/output_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {
namespace {

struct NameCase {
    std::string path;
    int browse_id;
    std::optional<std::string> expected;
};

// Names each case after its path and id in test listings.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << (c.path.size() > 40 ? c.path.substr(0, 37) + "..." : c.path) << " " << c.browse_id;
}

class DeriveOutputName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DeriveOutputName, GivesTheExpectedName) {
    const NameCase& c = GetParam();
    EXPECT_EQ(derive_output_name(c.path, c.browse_id), c.expected) << c.path << " " << c.browse_id;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DeriveOutputName,
    ::testing::Values(
        // Each browse id chooses its row's suffix.
        NameCase{R"(D:\lists\sat.dvb)", 1005, R"(D:\lists\sat_new.xml)"},
        NameCase{R"(D:\lists\sat.dvb)", 1010, R"(D:\lists\sat_old.xml)"},
        NameCase{R"(D:\box\bouquets.xml)", 1015, R"(D:\box\bouquets_new.xml)"},
        NameCase{R"(D:\box\bouquets.xml)", 1020, R"(D:\box\bouquets_old.xml)"},
        NameCase{R"(D:\box\services.xml)", 1025, R"(D:\box\services_new.xml)"},
        NameCase{R"(D:\box\services.xml)", 1030, R"(D:\box\services_old.xml)"},
        NameCase{R"(D:\box\services.xml)", 903, R"(D:\box\services_old.xml)"},
        // Extensions: only a whole ".dvb", in any case, turns into ".xml".
        NameCase{R"(D:\lists\list.bin)", 1010, R"(D:\lists\list_old.bin)"},
        NameCase{R"(D:\lists\SAT.DVB)", 1005, R"(D:\lists\SAT_new.xml)"},
        NameCase{R"(D:\lists\sat.Dvb)", 1005, R"(D:\lists\sat_new.xml)"},
        NameCase{R"(D:\x\list.dvbx)", 1005, R"(D:\x\list_new.dvbx)"},
        NameCase{R"(D:\x\list.dv)", 1005, R"(D:\x\list_new.dv)"},
        NameCase{R"(D:\x\a.b.dvb)", 1025, R"(D:\x\a.b_new.xml)"},
        NameCase{R"(D:\x\a.dvb.bin)", 1005, R"(D:\x\a.dvb_new.bin)"},
        // Folders never change, whatever dots they hold.
        NameCase{R"(D:\a.dvb\b.dvb)", 1010, R"(D:\a.dvb\b_old.xml)"},
        NameCase{R"(D:\my.dir\channels)", 1005, R"(D:\my.dir\channels_new)"},
        NameCase{R"(D:\lists\channels)", 1005, R"(D:\lists\channels_new)"},
        NameCase{"/home/u/my.dir/channels", 1010, "/home/u/my.dir/channels_old"},
        NameCase{"/home/u/sat.dvb", 1005, "/home/u/sat_new.xml"},
        NameCase{R"(D:\mixed/sep.dir\list.dvb)", 1005, R"(D:\mixed/sep.dir\list_new.xml)"},
        // A bare file name and a name that is only an extension.
        NameCase{"sat.dvb", 1005, "sat_new.xml"},
        NameCase{R"(D:\x\.dvb)", 1005, R"(D:\x\_new.xml)"},
        // No length limit: a long name is extended like a short one.
        NameCase{std::string(300, 'a') + ".dvb", 1005, std::string(300, 'a') + "_new.xml"},
        NameCase{"", 1005, std::nullopt}));

TEST(ExportBrowse, EachButtonFillsItsFieldAndTheInputAnEmptyFolder) {
    struct Case {
        int browse_id;
        std::string path, folder_text;
        std::vector<FieldFill> expected;
        bool is_folder = false;
    };
    const std::vector<Case> table{
        {802, R"(D:\lists\sat.dvb)", "", {{801, R"(D:\lists\sat.dvb)"}, {808, R"(D:\lists)"}}},
        {802, "/home/u/services.xml", "", {{801, "/home/u/services.xml"}, {808, "/home/u"}}},
        // The root keeps its separator; a bare name has no folder to offer.
        {802, R"(D:\sat.dvb)", "", {{801, R"(D:\sat.dvb)"}, {808, R"(D:\)"}}},
        {802, "/sat.dvb", "", {{801, "/sat.dvb"}, {808, "/"}}},
        {802, "sat.dvb", "", {{801, "sat.dvb"}}},
        // A folder the user chose stays.
        {802, R"(D:\lists\sat.dvb)", R"(E:ox)", {{801, R"(D:\lists\sat.dvb)"}}},
        {805, R"(D:
\satellites.xml)", "", {{804, R"(D:
\satellites.xml)"}}},
        {807, R"(D:
ouquets.xml)", "", {{806, R"(D:
ouquets.xml)"}}},
        {809, R"(E:ox)", "old", {{808, R"(E:ox)"}}},
        // A receiver's settings folder is where its converted files belong.
        {802, R"(D:\box\var\tuxbox\config\zapit)", "", {{801, R"(D:\box\var\tuxbox\config\zapit)"},
                                                        {808, R"(D:\box\var\tuxbox\config\zapit)"}}, true},
        {802, "/media/zapit", "/out", {{801, "/media/zapit"}}, true},
        {802, "", "", {}},
        {1005, R"(D:\lists\sat.dvb)", "", {}},
    };
    for (const Case& c : table)
        EXPECT_EQ(export_browse_fills(c.browse_id, c.path, c.folder_text, c.is_folder), c.expected) << c.browse_id << " " << c.path;
}

}  // namespace
}  // namespace quorvel
