// Which zapit generation a document is, told from what it holds and never from its file name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generation_lists.h"
#include "zapit/zapit_reader.h"

namespace quorvel {
namespace {

using testing::generation_label;

// Wraps a body in an ISO-8859-1 XML declaration, the given root start tag and a closing </zapit>.
// The body must end in a newline or be empty: "api 4 without networks" passes "" and gets only the
// declaration, the root and the close. The root argument lets a case carry an api attribute, e.g.
// "<zapit api=\"4\">".
std::string zapit(const std::string& body, const std::string& root = "<zapit>") {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n" + root + "\n" + body + "</zapit>\n";
}

// One detection case: a label for failure messages, the complete document, and the generation and
// content kind that read_zapit_file must report for it.
struct DetectCase {
    const char* what;
    std::string document;
    Generation generation;
    ZapitContent content;
};

// Cases come in near pairs. The layout cases carry each other's attributes (position and inversion
// in old services, channel_nr in new ones, sat_position in old bouquets), so none of those
// attributes alone marks a layout. "api 2 bouquets" and "api 3 bouquets" have identical bodies and
// differ only in the root's api value.
TEST(GenerationDetect, EachGenerationIsKnownByItsContent) {
    using G = Generation;
    using C = ZapitContent;
    // "new services without channels" and "api 4 without networks" check that detection still
    // works when the elements below the transponder or network level are missing.
    const std::vector<DetectCase> table{
        {"old services", zapit("<sat name=\"S\" diseqc=\"0\">\n"
                               "<transponder id=\"0001\" onid=\"0001\" frequency=\"11836000\" symbol_rate=\"27500000\" "
                               "fec_inner=\"3\" polarization=\"0\">\n"
                               "<channel service_id=\"0001\" name=\"A\" service_type=\"0001\" channel_nr=\"0\"/>\n"
                               "</transponder>\n</sat>\n"),
         G::old_layout, C::services},
        {"new services as the channel-list conversion writes them",
         zapit("<sat name=\"S\" diseqc=\"0\" position=\"0\">\n"
               "<transponder id=\"0001\" onid=\"0001\" frequency=\"11836000\" inversion=\"0\" "
               "symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"0\">\n"
               "<channel service_id=\"0001\" name=\"A\" service_type=\"01\"/>\n</transponder>\n</sat>\n"),
         G::new_layout, C::services},
        // The layout conversions keep the other layout's attributes where they are not 0.
        {"old services converted from new ones with a position and an inversion",
         zapit("<sat name=\"S\" diseqc=\"0\" position=\"192\">\n"
               "<transponder id=\"0001\" onid=\"0001\" frequency=\"11836000\" inversion=\"1\" "
               "symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"0\">\n"
               "<channel service_id=\"0001\" name=\"A\" service_type=\"0001\" channel_nr=\"0\"/>\n"
               "</transponder>\n</sat>\n"),
         G::old_layout, C::services},
        {"new services converted from old ones with a channel number",
         zapit("<sat name=\"S\" diseqc=\"0\" position=\"0\">\n"
               "<transponder id=\"0001\" onid=\"0001\" frequency=\"11836000\" inversion=\"0\" "
               "symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"0\">\n"
               "<channel service_id=\"0001\" name=\"A\" service_type=\"19\" channel_nr=\"5\"/>\n"
               "</transponder>\n</sat>\n"),
         G::new_layout, C::services},
        {"new services without channels",
         zapit("<sat name=\"S\" diseqc=\"0\" position=\"192\">\n"
               "<transponder id=\"0001\" onid=\"0001\" frequency=\"11836000\" inversion=\"0\" "
               "symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"0\">\n</transponder>\n</sat>\n"),
         G::new_layout, C::services},
        {"old bouquets", zapit("<Bouquet name=\"B\" hidden=\"0\" locked=\"0\">\n"
                               "<channel serviceID=\"0001\" name=\"A\" onid=\"0001\"/>\n</Bouquet>\n"),
         G::old_layout, C::bouquets},
        {"new bouquets", zapit("<Bouquet name=\"B\" hidden=\"0\" locked=\"0\">\n"
                               "<channel serviceID=\"0001\" name=\"A\" tsid=\"0001\" onid=\"0001\" "
                               "sat_position=\"0\"/>\n</Bouquet>\n"),
         G::new_layout, C::bouquets},
        {"new bouquets with open tsid placeholders",
         zapit("<Bouquet name=\"B\" hidden=\"0\" locked=\"0\">\n"
               "<channel serviceID=\"0001\" name=\"A\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\n</Bouquet>\n"),
         G::new_layout, C::bouquets},
        // The new-to-old bouquets conversion drops every tsid but keeps a sat_position that is not 0.
        {"old bouquets converted from new ones with a position",
         zapit("<Bouquet name=\"B\" hidden=\"0\" locked=\"0\">\n"
               "<channel serviceID=\"0001\" name=\"A\" onid=\"0001\" sat_position=\"192\"/>\n</Bouquet>\n"),
         G::old_layout, C::bouquets},
        {"api 2 services",
         zapit("\t<sat name=\"S\" diseqc=\"-1\" position=\"192\">\n"
               "\t\t<TS id=\"0001\" on=\"0001\" frq=\"11836000\" inv=\"2\" sr=\"27500000\" fec=\"3\" pol=\"0\">\n"
               "\t\t\t<S i=\"0001\" n=\"A\" v=\"00a1\" t=\"1\"/>\n\t\t</TS>\n\t</sat>\n",
               "<zapit api=\"2\">"),
         G::api2, C::services},
        {"api 3 services with a terrestrial network only",
         zapit("\t<terrestrial name=\"T\" position=\"0\">\n"
               "\t\t<TS id=\"0001\" on=\"2114\" frq=\"474000\" inv=\"2\" sr=\"6900000\" fec=\"9\" pol=\"0\">\n"
               "\t\t\t<S i=\"0001\" n=\"A\" t=\"1\" num=\"3\"/>\n\t\t</TS>\n\t</terrestrial>\n",
               "<zapit api=\"3\">"),
         G::api3, C::services},
        {"api 4 services",
         zapit("\t<sat name=\"S\" position=\"192\" diseqc=\"-1\" uncommited=\"-1\">\n"
               "\t\t<TS id=\"0001\" on=\"0001\" frq=\"11836000\" inv=\"2\" sr=\"27500000\" fec=\"3\" pol=\"0\" "
               "mod=\"9\" sys=\"1\">\n\t\t\t<S i=\"0001\" n=\"A\" t=\"1\"/>\n\t\t</TS>\n\t</sat>\n",
               "<zapit api=\"4\">"),
         G::api4, C::services},
        {"api 4 without networks", zapit("", "<zapit api=\"4\">"), G::api4, C::services},
        {"api 2 bouquets",
         zapit("\t<Bouquet name=\"B\" hidden=\"0\" locked=\"0\">\n"
               "\t\t<S i=\"0001\" n=\"A\" t=\"0001\" on=\"0001\" s=\"192\" frq=\"11836\"/>\n\t</Bouquet>\n",
               "<zapit api=\"2\">"),
         G::api2, C::bouquets},
        {"api 3 bouquets",
         zapit("\t<Bouquet name=\"B\" hidden=\"0\" locked=\"0\">\n"
               "\t\t<S i=\"0001\" n=\"A\" t=\"0001\" on=\"0001\" s=\"192\" frq=\"11836\"/>\n\t</Bouquet>\n",
               "<zapit api=\"3\">"),
         G::api3, C::bouquets},
        {"api 4 bouquets",
         zapit("\t<Bouquet name=\"B\" hidden=\"0\" locked=\"0\" epg=\"1\">\n"
               "\t\t<S i=\"0001\" n=\"A\" t=\"0001\" on=\"0001\" s=\"192\" frq=\"11836\" l=\"2\"/>\n\t</Bouquet>\n",
               "<zapit api=\"4\">"),
         G::api4, C::bouquets},
    };
    // Users rename files, and every generation uses both names: the name must not matter.
    for (const DetectCase& c : table) {
        // "list" matches neither usual name, and services content is also read as "bouquets.xml"
        // and the reverse. Only a detection that ignores the name can pass all four.
        for (const char* file_name : {"services.xml", "bouquets.xml", "ubouquets.xml", "list"}) {
            // A fresh model, file and error for every read, so nothing read under one name can
            // affect the next.
            ChannelModel model;
            ZapitFile file;
            std::string error;
            // ASSERT ends the whole test at the first document that fails to read. The message
            // gives the case label and the reader's own error text.
            ASSERT_TRUE(read_zapit_file(c.document, file_name, model, file, error)) << c.what << ": " << error;
            // Labels are compared instead of enum values, so a mismatch prints readable generation
            // names.
            EXPECT_EQ(generation_label(file.generation), std::string(generation_label(c.generation))) << c.what << " as " << file_name;
            EXPECT_EQ(file.content, c.content) << c.what << " as " << file_name;
        }
    }
}

// Documents that must be refused: an api number beyond 4, an api value that is no number, and
// documents whose root is not <zapit>.
TEST(GenerationDetect, UnknownGenerationsAreRefused) {
    struct Case {
        const char* what;
        std::string document;
        std::string error;
    };
    // Expected texts are prefixes of the reader's error. Each starts with "ERROR:" and two CRLF
    // line breaks and quotes the file name given to the reader.
    const std::vector<Case> table{
        {"a later api", zapit("\t<sat name=\"S\" position=\"192\"/>\n", "<zapit api=\"5\">"),
         "ERROR:\r\n\r\n'services.xml' is written for zapit api=\"5\", which Quorvel does not know"},
        {"an api that is no number", zapit("", "<zapit api=\"four\">"),
         "ERROR:\r\n\r\n'services.xml' is written for zapit api=\"four\""},
        {"the receiver's satellites.xml", "<?xml version=\"1.0\"?>\n<satellites>\n<sat name=\"S\" position=\"192\"/>\n"
                                          "</satellites>\n",
         "ERROR:\r\n\r\n'services.xml' is no zapit file: its root element is <satellites>, not <zapit>."},
        {"another document", "<html><body/></html>",
         "ERROR:\r\n\r\n'services.xml' is no zapit file: its root element is <html>, not <zapit>."},
    };
    for (const Case& c : table) {
        ChannelModel model;
        ZapitFile file;
        std::string error;
        // Every case is read under "services.xml", which is the name the expected error texts
        // quote.
        EXPECT_FALSE(read_zapit_file(c.document, "services.xml", model, file, error)) << c.what;
        // Compares only the first c.error.size() characters, so the reader may add text after the
        // expected part. If the error is shorter, substr returns all of it and the comparison
        // fails.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what << ": " << error;
    }
}

}  // namespace
}  // namespace quorvel
