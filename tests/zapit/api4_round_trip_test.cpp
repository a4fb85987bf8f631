// A DVB list straight to api 4 and by way of either zapit layout gives the same files.
#include <gtest/gtest.h>

#include <string>

#include "receivers/receiver_conversion.h"
#include "channellist/channel_fixture.h"
#include "channellist/channel_list.h"
#include "convert/control_ids.h"
#include "support/xml_check.h"

namespace quorvel {
namespace {

using testing::Channel;
using testing::channel_bytes;
using testing::FakeUi;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

struct Exported {
    bool ok;
    ReceiverDocuments documents;
    std::string error;
};

Exported export_bytes(const std::string& bytes, const std::string& bouquets) {
    Exported result;
    ReceiverRequest request{Generation::api4, "19.2E", {"list", bytes}, std::nullopt, ReceiverSource{"bouquets.xml", bouquets}};
    result.ok = make_receiver_documents(request, result.documents, result.error);
    return result;
}

void expect_layouts_give_the_same(const std::string& list, const std::string& bouquets, const Exported& direct) {
    TempDir dir;
    write_file(dir.path("list.dvb"), list);
    for (ZapitLayout layout : {ZapitLayout::new_layout, ZapitLayout::old_layout}) {
        const int id = layout == ZapitLayout::new_layout ? 0 : 1;
        FakeUi ui;
        ASSERT_EQ(convert_channel_list(ui, dir.path("list.dvb"), dir.path("layout.xml"), layout), 1);
        const auto by_layout = export_bytes(read_file(dir.path("layout.xml")), bouquets);
        ASSERT_TRUE(by_layout.ok) << by_layout.error;
        EXPECT_EQ(by_layout.documents.services, direct.documents.services) << id;
        EXPECT_EQ(by_layout.documents.bouquets, direct.documents.bouquets) << id;
    }
}

TEST(Api4RoundTrip, BothLayoutsGiveWhatTheListGives) {
    // Every FEC code both layouts carry alike; frequencies and symbol rates from the lowest
    // real ones (950 MHz, 1,000 kS/s) up, and service types on both sides of 10; names
    // with markup, Latin-1 letters and bytes the layouts drop.
    const std::uint8_t fec_codes[] = {2, 3, 4, 6, 7};
    std::string list;
    for (int i = 0; i < 10; ++i) {
        Channel c;
        c.tsid = static_cast<std::uint16_t>(0x0400 + i / 2);
        c.sid = static_cast<std::uint16_t>(0x6d00 + (i * 37) % 23);
        c.onid = static_cast<std::uint16_t>(1 + i % 3);
        c.frequency = static_cast<std::uint16_t>(i < 2 ? 950 : i < 4 ? 3794 : 10700 + 147 * (i / 2));
        c.symbol_rate = i % 4 == 0 ? 1000 : i % 4 == 1 ? 6111 : 27500;
        c.fec = fec_codes[(i / 2) % 5];
        c.polarization = static_cast<std::uint8_t>(i % 2);
        c.service_type = static_cast<std::uint8_t>(i % 3 == 0 ? 0x19 : 1 + i % 9);
        c.name = i == 0 ? "Sat \xC4lpha & <Co>" : "K\xE4nal \"" + std::to_string(i) + "\"\x8A\t'";
        list += channel_bytes(c);
    }
    const std::string bouquets =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n<Bouquet name=\"All\" hidden=\"0\" locked=\"0\">\n"
        "<channel serviceID=\"6d00\" name=\"x\" onid=\"0001\"/>\n"
        "<channel serviceID=\"6d0e\" name=\"K\xC4NAL &quot;1&quot;'\"/>\n"
        "</Bouquet>\n</zapit>\n";

    const auto direct = export_bytes(list, bouquets);
    ASSERT_TRUE(direct.ok) << direct.error;
    EXPECT_TRUE(testing::xml_text_is_well_formed(direct.documents.services));
    EXPECT_TRUE(testing::xml_text_is_well_formed(direct.documents.bouquets));
    EXPECT_EQ(direct.documents.counts.channels, 10);
    EXPECT_EQ(direct.documents.counts.transponders, 5);
    EXPECT_EQ(direct.documents.counts.unmatched_entries, 0);

    expect_layouts_give_the_same(list, bouquets, direct);
}

TEST(Api4RoundTrip, EqualKeysComeOutInTheChannelListsOrder) {
    // Real lists hold one service id twice in a transport stream after a channel moved; the
    // receiver keeps one of them, so their order must not depend on the way the list took.
    std::string list;
    for (int i = 0; i < 60; ++i) {
        Channel c;
        c.tsid = static_cast<std::uint16_t>(0x0400 + (i * 7) % 3);
        c.sid = static_cast<std::uint16_t>(0x0100 + (i * 5) % 4);
        c.name = "Moved " + std::to_string(i);
        list += channel_bytes(c);
    }
    const std::string bouquets =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n<Bouquet name=\"All\" hidden=\"0\" locked=\"0\">\n"
        "<channel serviceID=\"0101\" name=\"x\" onid=\"0001\"/>\n"
        "</Bouquet>\n</zapit>\n";
    const auto direct = export_bytes(list, bouquets);
    ASSERT_TRUE(direct.ok) << direct.error;
    EXPECT_EQ(direct.documents.counts.channels, 60);
    expect_layouts_give_the_same(list, bouquets, direct);
}

}  // namespace
}  // namespace quorvel
