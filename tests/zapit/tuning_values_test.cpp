// What the receiver tunes from the files of each api generation: a TS read the way the receiver reads it, whatever the root says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api4_documents.h"
#include "generation_lists.h"
#include "receivers/receiver_conversion.h"

namespace quorvel {
namespace {

using testing::elements_named;
using testing::read_elements;
using testing::XmlElement;

// One transponder as the receiver tunes it, in the drivers' numbering: system 0 DVB-S,
// 1 DVB-S2, 2 DVB-C, 4 DVB-T, 5 DVB-T2; modulation QPSK 0, QAM_AUTO 6, 8PSK 9; fec 9 auto.
struct Tuning {
    std::string network;
    long long frequency_khz = 0;
    int system = -1;
    int modulation = -1;
    int fec = -1;
    std::map<std::string, std::string> terrestrial;  // bw hp lp con tm gi hi pli as written
    bool operator==(const Tuning&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Tuning& t) {
    out << t.network << " " << t.frequency_khz << " kHz sys " << t.system << " mod " << t.modulation << " fec " << t.fec;
    for (const auto& [key, value] : t.terrestrial) out << " " << key << "=" << value;
    return out;
}

int rate_code(const std::string& rate) { return testing::fec_codes(Generation::api4).at(rate); }

// How the receiver reads a TS: never the root's api. With a sys, fec and mod (con on
// terrestrial) are the drivers' codes; without, a satellite's fec is the combined code, a
// cable TS is DVB-C and a terrestrial one with a PLP DVB-T2. Satellite frq below 20,000 is
// MHz; terrestrial frq is Hz, below 1,000,000 kHz; cable frq is kHz, above 1,000,000 Hz.
std::vector<Tuning> receiver_tuning(const std::string& services) {
    std::vector<Tuning> tunings;
    std::string network;
    for (const XmlElement& element : read_elements(services)) {
        if (element.name == "sat" || element.name == "terrestrial" || element.name == "cable") network = element.name;
        if (element.name != "TS") continue;
        Tuning t;
        t.network = network;
        const long long frq = std::stoll(element["frq"]);
        const bool with_sys = element.has("sys");
        if (network == "sat") {
            t.frequency_khz = frq < 20000 ? frq * 1000 : frq;
            if (with_sys) {
                t.system = std::stoi(element["sys"]);
                t.modulation = std::stoi(element["mod"]);
                t.fec = std::stoi(element["fec"]);
            } else {
                const testing::CombinedMeaning code = testing::combined_meaning(std::stoi(element["fec"]));
                t.system = std::stoi(code.system);
                t.modulation = std::stoi(code.modulation);
                t.fec = rate_code(code.rate);
            }
        } else if (network == "cable") {
            t.frequency_khz = frq > 1000000 ? frq / 1000 : frq;
            t.system = with_sys ? std::stoi(element["sys"]) : 2;
            t.modulation = std::stoi(element["mod"]);
            t.fec = std::stoi(element["fec"]);
        } else {
            t.frequency_khz = frq < 1000000 ? frq : frq / 1000;
            t.system = with_sys ? std::stoi(element["sys"]) : element.has("pli") ? 5 : 4;
            for (const char* key : {"bw", "hp", "lp", "con", "tm", "gi", "hi", "pli"})
                if (element.has(key)) t.terrestrial[key] = element[key];
            // The receiver has no code rate, modulation or symbol rate of these names on terrestrial.
            for (const char* key : {"sr", "fec", "mod", "pol"}) EXPECT_FALSE(element.has(key)) << key << "\n" << services;
        }
        tunings.push_back(t);
    }
    return tunings;
}

std::string api_file(int api, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"" + std::to_string(api) + "\">\n" + body +
           "</zapit>\n";
}

std::string sat_ts(int i, const std::string& tuning) {
    const std::string id = std::to_string(1000 + i);
    return "<TS id=\"" + id + "\" on=\"0001\" frq=\"" + std::to_string(10700000 + 10000 * i) +
           "\" inv=\"2\" sr=\"27500000\" pol=\"0\" " + tuning + "><S i=\"" + id + "\" n=\"C" + id +
           "\" t=\"1\"/></TS>\n";
}

ReceiverDocuments convert(Generation target, const std::string& services,
                          std::optional<ReceiverSource> bouquets = std::nullopt) {
    ReceiverDocuments documents;
    std::string error;
    EXPECT_TRUE(make_receiver_documents({target, "19.2E", {"services.xml", services}, std::nullopt, bouquets},
                                        documents, error))
        << error;
    return documents;
}

TEST(TuningValues, SatelliteTuningIsWrittenAsTheCombinedCodeOrItsSystemsAuto) {
    struct Case {
        int system, modulation, fec;
        int code;    // in api 2 and 3
        bool lost;   // a known modulation or rate the code cannot say
    };
    std::vector<Case> cases;
    for (int rate = 1; rate <= 8; ++rate) cases.push_back({0, 0, rate, rate, false});
    cases.push_back({0, 0, 9, 9, false});
    for (int rate : {0, 10, 11, 12}) cases.push_back({0, 0, rate, 9, true});  // none, 3/5, 9/10, 2/5
    // DVB-S2 QPSK and 8PSK: 1/2, 2/3, 3/4, 5/6, 7/8, 8/9, 3/5, 4/5, 9/10.
    const int s2_rates[] = {1, 2, 3, 5, 7, 8, 10, 4, 11};
    for (int i = 0; i < 9; ++i) {
        cases.push_back({1, 0, s2_rates[i], 10 + i, false});
        cases.push_back({1, 9, s2_rates[i], 19 + i, false});
    }
    cases.push_back({1, 6, 9, 28, false});
    for (const Case& c : {Case{1, 0, 9, 28, true}, Case{1, 9, 9, 28, true}, Case{1, 6, 3, 28, true},
                          Case{1, 10, 3, 28, true}, Case{1, 11, 11, 28, true}, Case{1, 0, 12, 28, true},
                          Case{1, 9, 6, 28, true}, Case{1, 9, 0, 28, true}})
        cases.push_back(c);

    std::string body = "<sat name=\"S\" position=\"192\">\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
        body += sat_ts(static_cast<int>(i), "fec=\"" + std::to_string(cases[i].fec) + "\" mod=\"" +
                                                std::to_string(cases[i].modulation) + "\" sys=\"" +
                                                std::to_string(cases[i].system) + "\"");
    const std::string source = api_file(4, body + "</sat>\n");
    int lost = 0;
    for (const Case& c : cases) lost += c.lost;

    for (Generation target : {Generation::api2, Generation::api3}) {
        SCOPED_TRACE(testing::generation_label(target));
        const ReceiverDocuments written = convert(target, source);
        const auto ts = elements_named(read_elements(written.services), "TS");
        ASSERT_EQ(ts.size(), cases.size());
        const std::vector<Tuning> tuned = receiver_tuning(written.services);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const std::string what = "sys " + std::to_string(c.system) + " mod " + std::to_string(c.modulation) +
                                     " fec " + std::to_string(c.fec);
            EXPECT_EQ(ts[i]["fec"], std::to_string(c.code)) << what;
            EXPECT_FALSE(ts[i].has("sys") || ts[i].has("mod")) << what;
            // What the receiver tunes: the same, or the auto of the same system.
            EXPECT_EQ(tuned[i].system, c.system) << what;
            if (!c.lost) EXPECT_EQ(std::pair(tuned[i].modulation, tuned[i].fec), std::pair(c.modulation, c.fec)) << what;
            else EXPECT_EQ(tuned[i].fec, 9) << what;
        }
        EXPECT_EQ(written.counts.code_rates_as_auto, lost);
        EXPECT_EQ(written.counts.dvb_s2, 0);
        EXPECT_NE(receiver_summary(target, written.counts, false)
                      .find("; " + std::to_string(lost) +
                            " transponders with a code rate or modulation the target has no code for, written as auto."),
                  std::string::npos)
            << receiver_summary(target, written.counts, false);

        // Back into api 4, the receiver tunes the same from both files.
        const ReceiverDocuments back = convert(Generation::api4, written.services);
        EXPECT_EQ(receiver_tuning(back.services), tuned);
        EXPECT_EQ(back.counts.code_rates_as_auto, 0);
    }
}

TEST(TuningValues, EveryCombinedCodeIsReadAsTheReceiverReadsIt) {
    // Every code and a few it does not use, under the api root of each generation: the root
    // says nothing, a TS with a sys is read by its sys.
    std::string body = "<sat name=\"S\" position=\"192\">\n";
    for (int code = 0; code <= 30; ++code) body += sat_ts(code, "fec=\"" + std::to_string(code) + "\"");
    body += sat_ts(31, "fec=\"3\" mod=\"9\" sys=\"1\"");
    body += "</sat>\n";
    for (int api : {2, 3, 4}) {
        const std::string source = api_file(api, body);
        const ReceiverDocuments written = convert(Generation::api4, source);
        EXPECT_EQ(receiver_tuning(written.services), receiver_tuning(source)) << "api " << api;
    }
}

TEST(TuningValues, TerrestrialAndCableKeepEveryValueThroughApi3AndApi4) {
    // DVB-T with frq in Hz, DVB-T2 with a PLP and frq in kHz; cable in kHz and in Hz. The
    // other editor's attributes on the third terrestrial TS are no values of the receiver's.
    const std::string source = api_file(
        3,
        "<terrestrial name=\"Berlin\" position=\"3601\">\n"
        "<TS id=\"0301\" on=\"2114\" frq=\"474000000\" inv=\"2\" bw=\"0\" hp=\"2\" lp=\"9\" con=\"3\" tm=\"1\" gi=\"2\" "
        "hi=\"0\"><S i=\"0101\" n=\"T1\" t=\"1\"/></TS>\n"
        "<TS id=\"0302\" on=\"2114\" frq=\"578000\" inv=\"0\" bw=\"1\" hp=\"3\" lp=\"1\" con=\"5\" tm=\"6\" gi=\"6\" "
        "hi=\"4\" pli=\"1\"><S i=\"0102\" n=\"T2\" t=\"1\"/></TS>\n"
        "<TS id=\"0303\" on=\"2114\" frq=\"690000000\" inv=\"2\" band=\"8\" HP=\"2/3\" const=\"QAM64\" trans=\"8k\" "
        "guard=\"1/4\" hierarchy=\"none\"><S i=\"0103\" n=\"T3\" t=\"1\"/></TS>\n"
        "</terrestrial>\n"
        "<cable name=\"Kabel\" position=\"3841\">\n"
        "<TS id=\"0402\" on=\"0085\" frq=\"346000\" inv=\"1\" sr=\"6900000\" fec=\"0\" mod=\"5\"><S i=\"0201\" n=\"C1\" "
        "t=\"1\"/></TS>\n"
        "<TS id=\"0403\" on=\"0085\" frq=\"354000000\" inv=\"2\" sr=\"6875000\" fec=\"3\" mod=\"3\"><S i=\"0202\" "
        "n=\"C2\" t=\"1\"/></TS>\n"
        "</cable>\n");
    const std::string bouquets = api_file(
        3, "<Bouquet name=\"B\">\n<S i=\"0101\" t=\"0301\" on=\"2114\"/>\n<S i=\"0202\" t=\"0403\" on=\"0085\"/>\n"
           "</Bouquet>\n");
    auto tuning = [](const char* network, long long khz, int system, int modulation, int fec,
                     std::map<std::string, std::string> terrestrial = {}) {
        return Tuning{network, khz, system, modulation, fec, std::move(terrestrial)};
    };
    const std::vector<Tuning> expected{
        tuning("terrestrial", 474000, 4, -1, -1,
               {{"bw", "0"}, {"hp", "2"}, {"lp", "9"}, {"con", "3"}, {"tm", "1"}, {"gi", "2"}, {"hi", "0"}}),
        tuning("terrestrial", 578000, 5, -1, -1,
               {{"bw", "1"}, {"hp", "3"}, {"lp", "1"}, {"con", "5"}, {"tm", "6"}, {"gi", "6"}, {"hi", "4"},
                {"pli", "1"}}),
        // Nothing the receiver reads: every value left to the tuner.
        tuning("terrestrial", 690000, 4, -1, -1,
               {{"bw", "3"}, {"hp", "9"}, {"lp", "9"}, {"con", "6"}, {"tm", "2"}, {"gi", "4"}, {"hi", "4"}}),
        tuning("cable", 346000, 2, 5, 0),
        tuning("cable", 354000, 2, 3, 3),
    };
    ASSERT_EQ(receiver_tuning(source).size(), expected.size());

    const ReceiverDocuments api4 = convert(Generation::api4, source, ReceiverSource{"ubouquets.xml", bouquets});
    EXPECT_EQ(receiver_tuning(api4.services), expected);
    const auto ts4 = elements_named(read_elements(api4.services), "TS");
    EXPECT_EQ(ts4[0]["frq"], "474000000");
    EXPECT_EQ(ts4[1]["frq"], "578000000");
    EXPECT_EQ(ts4[1]["sys"], "5");
    EXPECT_EQ(ts4[1]["inv"], "0");
    EXPECT_EQ(ts4[3]["inv"], "1");
    EXPECT_EQ(ts4[4]["frq"], "354000");
    EXPECT_EQ(ts4[4]["sr"], "6875000");
    // The bouquet entries' frequency ids: MHz for terrestrial, units of 100 kHz for cable.
    const auto entries = elements_named(read_elements(api4.bouquets), "S");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["frq"], "474");
    EXPECT_EQ(entries[1]["frq"], "3540");
    EXPECT_EQ(api4.counts.without_system, 0);

    const ReceiverDocuments api3 = convert(Generation::api3, api4.services);
    EXPECT_EQ(receiver_tuning(api3.services), expected);
    for (const XmlElement& ts : elements_named(read_elements(api3.services), "TS")) EXPECT_FALSE(ts.has("sys"));
    EXPECT_EQ(api3.counts.without_system, 1);
    EXPECT_EQ(api3.counts.code_rates_as_auto, 0);
    EXPECT_NE(receiver_summary(Generation::api3, api3.counts, false)
                  .find("; 1 DVB-T2 transponder written without its system, told by its pli."),
              std::string::npos)
        << receiver_summary(Generation::api3, api3.counts, false);
}

TEST(TuningValues, DvbT2WithoutAPlpKeepsItsSystemInApi3) {
    const std::string source = api_file(
        4, "<terrestrial name=\"T\" position=\"3601\">\n<TS id=\"0001\" on=\"0001\" frq=\"474000000\" inv=\"2\" "
           "bw=\"0\" hp=\"9\" lp=\"9\" con=\"6\" tm=\"2\" gi=\"4\" hi=\"4\" sys=\"5\"><S i=\"0001\" n=\"A\" t=\"1\"/>"
           "</TS>\n</terrestrial>\n");
    const ReceiverDocuments api3 = convert(Generation::api3, source);
    EXPECT_EQ(elements_named(read_elements(api3.services), "TS").at(0)["pli"], "0");
    // The receiver's PLP 0 is its default; the system is what the pli is there for.
    std::vector<Tuning> expected = receiver_tuning(source);
    ASSERT_EQ(expected.size(), 1u);
    expected[0].terrestrial["pli"] = "0";
    EXPECT_EQ(receiver_tuning(api3.services), expected);
    EXPECT_EQ(api3.counts.without_system, 1);
}

TEST(TuningValues, BouquetsAreToldByTheirEntriesNotByTheirRoot) {
    const testing::GenerationList list = testing::generation_list(Generation::api3);
    std::string plain_root = list.bouquets;
    plain_root.replace(plain_root.find("<zapit api=\"3\">"), 15, "<zapit>");
    std::string layout_under_api = testing::generation_list(Generation::new_layout).bouquets;
    layout_under_api.replace(layout_under_api.find("<zapit>"), 7, "<zapit api=\"4\">");
    for (const std::string* bouquets : {&plain_root, &layout_under_api}) {
        for (Generation target : {Generation::api4, Generation::new_layout, Generation::old_layout}) {
            SCOPED_TRACE(testing::generation_label(target));
            const ReceiverDocuments written = convert(target, list.services, ReceiverSource{"ubouquets.xml", *bouquets});
            EXPECT_EQ(written.counts.bouquet_entries, 3) << *bouquets;
            EXPECT_EQ(written.counts.unmatched_entries, 0) << *bouquets;
            const auto all = read_elements(written.bouquets);
            EXPECT_EQ(elements_named(all, target == Generation::api4 ? "S" : "channel").size(), 3u) << written.bouquets;
        }
    }

    // Bouquets of which no entry is one the receiver reads are refused, not written empty.
    const std::string unknown =
        "<?xml version=\"1.0\"?>\n<zapit>\n<Bouquet name=\"B\">\n<service id=\"1\"/>\n</Bouquet>\n</zapit>\n";
    ReceiverDocuments documents;
    std::string error;
    EXPECT_FALSE(make_receiver_documents({Generation::api4, "19.2E", {"services.xml", list.services}, std::nullopt,
                                          ReceiverSource{"ubouquets.xml", unknown}},
                                         documents, error));
    EXPECT_NE(error.find("'ubouquets.xml' holds bouquets, but none of their entries"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvel
