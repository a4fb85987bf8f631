// enigma2 bouquets through the conversion: entries find their channel by enigma2's whole key, markers and spacers stay out of zapit, missing userbouquets are named.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "receivers/receiver_conversion.h"
#include "zapit/api4_documents.h"

namespace quorvel {
namespace {

using testing::elements_named;
using testing::read_elements;

// Two feeds of tsid 0 and onid 0 and service id 1, told apart by their namespaces alone
// (19.2E 11141 H and 13.0E 10834 V, the frequency hash kept for the invalid pair), and a
// service that the lamedb holds under one key as type 1 and as type 25.
const std::string lamedb =
    "eDVB services /4/\n"
    "transponders\n"
    "00c02b85:0000:0000\n\ts 11141000:22000000:0:3:192:2:0\n/\n"
    "0082aa52:0000:0000\n\ts 10834000:22000000:1:3:130:2:0\n/\n"
    "00c00000:0441:0001\n\ts 11362000:22000000:0:2:192:2:0\n/\n"
    "end\n"
    "services\n"
    "0001:00c02b85:0000:0000:1:0:0\nFeed 19.2E\np:\n"
    "0001:0082aa52:0000:0000:1:0:0\nFeed 13.0E\np:\n"
    "1216:00c00000:0441:0001:1:0:0\n10803H SID 0x1216\np:\n"
    "1216:00c00000:0441:0001:25:0:0\nTop Radio TV\np:\n"
    "end\n";

using Folder = std::map<std::string, std::string, std::less<>>;

ReceiverDocuments convert(Generation target, const Folder& folder, std::string& error) {
    ReceiverRequest request{target, "", {"lamedb", lamedb}};
    for (const char* name : {"bouquets.tv", "bouquets.radio"})
        if (auto found = folder.find(name); found != folder.end())
            request.enigma2_indexes.push_back({found->first, found->second});
    request.open_bouquet_file = [&](std::string_view name) -> std::optional<std::string_view> {
        const auto found = folder.find(name);
        if (found == folder.end()) return std::nullopt;
        return std::string_view(found->second);
    };
    ReceiverDocuments documents;
    make_receiver_documents(request, documents, error);
    return documents;
}

std::string file_named(const ReceiverDocuments& documents, std::string_view name) {
    for (const auto& [file, bytes] : documents.files)
        if (file == name) return bytes;
    return "<absent>";
}

Folder one_bouquet(const std::string& entries) {
    return {{"bouquets.tv", "#NAME Bouquets (TV)\r\n#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET "
                            "\"userbouquet.a.tv\" ORDER BY bouquet\r\n"},
            {"userbouquet.a.tv", "#NAME A\r\n" + entries}};
}

// Each entry names its own channel, by namespace and by type, into api 4 and into enigma2.
TEST(Enigma2Bouquets, EntriesFindTheirChannelByTheWholeKey) {
    struct Case {
        std::string entry;
        std::string api4;     // the entry in ubouquets.xml: its name, satellite and frequency
        std::string enigma2;  // the entry as enigma2 gets it back
        int unmatched;
    };
    const std::vector<Case> cases = {
        {"1:0:19:1:0:0:82AA52:0:0:0:", "Feed 13.0E 130 10834", "1:0:19:1:0:0:82AA52:0:0:0:", 0},
        {"1:0:1:1:0:0:C02B85:0:0:0:", "Feed 19.2E 192 11141", "1:0:1:1:0:0:C02B85:0:0:0:", 0},
        {"1:0:19:1216:441:1:C00000:0:0:0:", "Top Radio TV 192 11362", "1:0:19:1216:441:1:C00000:0:0:0:", 0},
        {"1:0:1:1216:441:1:C00000:0:0:0:", "10803H SID 0x1216 192 11362", "1:0:1:1216:441:1:C00000:0:0:0:", 0},
        // a feed on a third frequency is nobody's, though another has its three ids
        {"1:0:1:1:0:0:C02B86:0:0:0:", " 192 <absent>", "1:0:1:1:0:0:C02B86:0:0:0:", 1},
    };
    for (const Case& c : cases) {
        const Folder folder = one_bouquet("#SERVICE " + c.entry + "\r\n");
        std::string error;
        const ReceiverDocuments api4 = convert(Generation::api4, folder, error);
        ASSERT_EQ(error, "") << c.entry;
        const auto entries = elements_named(read_elements(api4.bouquets), "S");
        ASSERT_EQ(entries.size(), 1u) << c.entry;
        EXPECT_EQ(entries[0]["n"] + " " + entries[0]["s"] + " " + entries[0]["frq"], c.api4) << c.entry;
        EXPECT_EQ(api4.counts.unmatched_entries, c.unmatched) << c.entry;

        const ReceiverDocuments enigma2 = convert(Generation::enigma2, folder, error);
        ASSERT_EQ(error, "") << c.entry;
        EXPECT_EQ(file_named(enigma2, "userbouquet.a.tv"), "#NAME A\r\n#SERVICE " + c.enigma2 + "\r\n")
            << c.entry;
        // enigma2 keeps both records of one key; zapit, whose id has no type, the one the bouquet names.
        EXPECT_EQ(enigma2.counts.channels, 4) << c.entry;
        EXPECT_EQ(enigma2.counts.same_ids_left_out, 0) << c.entry;
        EXPECT_EQ(api4.counts.channels, 3) << c.entry;
        EXPECT_EQ(api4.counts.same_ids_left_out, 1) << c.entry;
    }
}

TEST(Enigma2Bouquets, ZapitWritesTheRecordTheBouquetNames) {
    struct Case {
        std::string entries;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"", "10803H SID 0x1216"},  // none named: the first
        {"#SERVICE 1:0:19:1216:441:1:C00000:0:0:0:\r\n", "Top Radio TV"},
        {"#SERVICE 1:0:1:1216:441:1:C00000:0:0:0:\r\n", "10803H SID 0x1216"},
    };
    for (const Case& c : cases) {
        std::string error;
        const ReceiverDocuments api4 = convert(Generation::api4, one_bouquet(c.entries), error);
        ASSERT_EQ(error, "");
        std::vector<std::string> names;
        for (const auto& service : elements_named(read_elements(api4.services), "S"))
            if (service["i"] == "1216") names.push_back(service["n"]);
        EXPECT_EQ(names, std::vector<std::string>{c.written}) << c.entries;
        EXPECT_NE(receiver_summary(Generation::api4, api4.counts, true)
                      .find("1 service differing from a written one only in the service type"),
                  std::string::npos);
    }
}

// Markers and spacers of every kind name no channel: into zapit they are left out and counted
// with the markers, and the count line names the userbouquets the folder lacks.
TEST(Enigma2Bouquets, SpacersStayOutOfZapitAndMissingFilesAreNamed) {
    Folder folder = one_bouquet(
        "#SERVICE 1:64:0:0:0:0:0:0:0:0::Title\r\n#DESCRIPTION Title\r\n"
        "#SERVICE 1:512:0:0:0:0:0:0:0:0:\r\n"
        "#SERVICE 1:0:19:1:0:0:82AA52:0:0:0:\r\n"
        "#SERVICE 1:320:0:0:0:0:0:0:0:0:\r\n"
        "#SERVICE 1:832:0:0:0:0:0:0:0:0:\r\n");
    folder["bouquets.tv"] += "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.mos_27w_bbc.tv\" ORDER BY bouquet\r\n";
    folder["bouquets.radio"] =
        "#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.LastScanned.radio\" ORDER BY bouquet\r\n";
    for (Generation target : {Generation::api4, Generation::api3, Generation::new_layout}) {
        std::string error;
        const ReceiverDocuments documents = convert(target, folder, error);
        ASSERT_EQ(error, "");
        // One entry, the feed, and no <S i="0" ...> placeholder for the spacers.
        const auto all = read_elements(documents.bouquets);
        std::size_t entries = 0;
        for (const auto& element : all)
            if (element.name == "S" || element.name == "channel") {
                ++entries;
                EXPECT_NE(element["i"], "0000");
                EXPECT_NE(element["serviceID"], "0000");
            }
        EXPECT_EQ(entries, 1u) << target_label(target);
        EXPECT_EQ(documents.counts.markers_left_out, 4);
        const std::string line = receiver_summary(target, documents.counts, true);
        for (const char* part : {"1 bouquet entry (0 not found in services) written; 4 markers, ",
                                 ", 2 bouquets whose file is not there (userbouquet.mos_27w_bbc.tv and "
                                 "userbouquet.LastScanned.radio) left out."})
            EXPECT_NE(line.find(part), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace quorvel
