// Bouquet entries find the first services channel in file order, however many share a key.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api4_documents.h"
#include "receivers/receiver_conversion.h"

namespace quorvel {
namespace {

using testing::elements_named;
using testing::read_elements;

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

TEST(BouquetLookup, TheFirstChannelInFileOrderWinsAmongMany) {
    // Forty transponders in falling tsid order, each with channel 0100 of network 0001, named
    // alike in changing letter case; file order and key order disagree everywhere.
    std::string services = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"4\">\n<sat name=\"S\" position=\"192\">\n";
    for (unsigned i = 0; i < 40; ++i) {
        const std::string name = i % 3 == 0 ? "Same \xC3\x84" : i % 3 == 1 ? "SAME \xC3\x84" : "same \xC3\xA4";
        services += "<TS id=\"" + hex4(0x0100 - i) + "\" on=\"0001\" frq=\"" + std::to_string(10700000 + 1000 * i) +
                    "\" sr=\"27500000\" fec=\"3\" pol=\"0\">\n<S i=\"0100\" n=\"" + name + "\" t=\"1\"/>\n</TS>\n";
    }
    services += "</sat>\n</zapit>\n";
    const std::string bouquets =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n<Bouquet name=\"B\" hidden=\"0\" locked=\"0\">\n"
        // by service id and onid
        "<channel serviceID=\"0100\" name=\"whatever\" onid=\"0001\"/>\n"
        // by service id and name, in yet another letter case
        "<channel serviceID=\"0100\" name=\"sAmE \xE4\"/>\n"
        // the tsid picks one in the middle
        "<channel serviceID=\"0100\" name=\"x\" tsid=\"00e2\" onid=\"0001\" sat_position=\"0\"/>\n"
        // an onid nobody has: by name
        "<channel serviceID=\"0100\" name=\"SAME \xC4\" onid=\"0002\"/>\n"
        "</Bouquet>\n</zapit>\n";
    ReceiverRequest request{Generation::api4, "", {"services.xml", services}, std::nullopt,
                            ReceiverSource{"bouquets.xml", bouquets}};
    ReceiverDocuments documents;
    std::string error;
    ASSERT_TRUE(make_receiver_documents(request, documents, error)) << error;
    const auto entries = elements_named(read_elements(documents.bouquets), "S");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0]["t"] + " " + entries[0]["frq"], "0100 10700");
    EXPECT_EQ(entries[1]["t"] + " " + entries[1]["frq"], "0100 10700");
    EXPECT_EQ(entries[2]["t"] + " " + entries[2]["frq"], "00e2 10730");
    EXPECT_EQ(entries[3]["t"] + " " + entries[3]["on"], "0100 0001");
    EXPECT_EQ(documents.counts.unmatched_entries, 0);
}

}  // namespace
}  // namespace quorvel
