// One channel list written in each zapit generation with every value that generation carries,
// and the generations' attributes described independently of the program's own tables.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "convert/control_ids.h"

namespace quorvel::testing {

// The five generations that have zapit documents, from old layout to api 4. enigma2 is left out
// because generation_list returns empty documents for it.
inline const std::vector<Generation> every_generation{Generation::old_layout, Generation::new_layout, Generation::api2,
                                                      Generation::api3, Generation::api4};

// Readable name used in test messages and in expected summary lines. The closing "?" covers a
// value outside the switch, such as one produced by a cast.
inline const char* generation_label(Generation generation) {
    switch (generation) {
    case Generation::old_layout: return "old layout";
    case Generation::new_layout: return "new layout";
    case Generation::api2: return "api 2";
    case Generation::api3: return "api 3";
    case Generation::api4: return "api 4";
    case Generation::enigma2: return "enigma2";
    }
    return "?";
}

// True for the two layouts, whose documents in generation_list have a <zapit> root without an api
// attribute.
inline bool is_layout(Generation generation) {
    return generation == Generation::old_layout || generation == Generation::new_layout;
}

// The same list in every generation: two satellites (192 and 30.0W) with three transponders
// and four channels, of which three have pids and two transponders are DVB-S2; api 3 and 4
// add a terrestrial network (one transponder) and a cable network (two). Names carry markup,
// Latin-1 letters and characters beyond ISO-8859-1. Every bouquet entry names a services
// channel.
struct GenerationList {
    // A complete services document, declaration included.
    std::string services;
    // The complete bouquets document that goes with services. Its entries name channels of
    // services by sid and onid and, where the generation has them, by tsid and position.
    std::string bouquets;
};

// Returns the same channels written in the given generation. enigma2 breaks out of the switch and
// ends at the closing return of two empty strings.
inline GenerationList generation_list(Generation generation) {
    switch (generation) {
    case Generation::enigma2:  // no zapit documents: its settings are files of their own
        break;
    // ISO-8859-1 raw bytes carry the Latin-1 letters, and numeric references such as &#x20AC;
    // carry what lies beyond. service_type has four digits and channel_nr is present, but there is
    // no position or inversion. fec_inner is in the old numbering of fec_codes: 3 is 3/4, 15 is
    // none and 4 is 5/6.
    case Generation::old_layout:
        return {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n"
                "\t<sat name=\"Astra \xC4 &#x20AC;\" diseqc=\"2\">\n"
                "\t\t<transponder id=\"0441\" onid=\"0001\" frequency=\"11954000\" symbol_rate=\"27500000\" "
                "fec_inner=\"3\" polarization=\"1\">\n"
                "\t\t\t<channel service_id=\"6d66\" name=\"Alpha &amp; &quot;\xC4&quot; &lt;1&gt; &#x20AC;\" "
                "service_type=\"0019\" channel_nr=\"7\"/>\n"
                "\t\t\t<channel service_id=\"6d67\" name=\"Beta &#x4E2D;\" service_type=\"0002\" channel_nr=\"8\"/>\n"
                "\t\t</transponder>\n"
                "\t\t<transponder id=\"0442\" onid=\"0001\" frequency=\"10744000\" symbol_rate=\"22000000\" "
                "fec_inner=\"15\" polarization=\"0\">\n"
                "\t\t\t<channel service_id=\"0a0b\" name=\"Radio\" service_type=\"0002\" channel_nr=\"9\"/>\n"
                "\t\t</transponder>\n"
                "\t</sat>\n"
                "\t<sat name=\"Hispasat\" diseqc=\"-1\">\n"
                "\t\t<transponder id=\"0003\" onid=\"0002\" frequency=\"12000000\" symbol_rate=\"29900000\" "
                "fec_inner=\"4\" polarization=\"0\">\n"
                "\t\t\t<channel service_id=\"0001\" name=\"Hola \xF1\" service_type=\"0001\" channel_nr=\"1\"/>\n"
                "\t\t</transponder>\n"
                "\t</sat>\n"
                "</zapit>\n",
                "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n"
                "\t<Bouquet name=\"Favoriten &#x20AC;\" hidden=\"1\" locked=\"0\">\n"
                "\t\t<channel serviceID=\"6d66\" name=\"Alpha &amp; &quot;\xC4&quot; &lt;1&gt; &#x20AC;\" "
                "onid=\"0001\"/>\n"
                "\t\t<channel serviceID=\"0001\" name=\"Hola \xF1\" onid=\"0002\"/>\n"
                "\t</Bouquet>\n"
                "\t<Bouquet name=\"Radio\" hidden=\"0\" locked=\"1\">\n"
                "\t\t<channel serviceID=\"0a0b\" name=\"Radio\" onid=\"0001\"/>\n"
                "\t</Bouquet>\n"
                "</zapit>\n"};
    // Adds position (192 and -300) and inversion to the old layout's values and writes
    // service_type with two digits, without channel_nr. fec_inner is in the drivers' numbering, so
    // 3, 4 and 5 read as 3/4, 4/5 and 5/6. Bouquet entries add tsid and sat_position.
    case Generation::new_layout:
        return {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n"
                "\t<sat name=\"Astra \xC4 &#x20AC;\" diseqc=\"2\" position=\"192\">\n"
                "\t\t<transponder id=\"0441\" onid=\"0001\" frequency=\"11954000\" inversion=\"1\" "
                "symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"1\">\n"
                "\t\t\t<channel service_id=\"6d66\" name=\"Alpha &amp; &quot;\xC4&quot; &lt;1&gt; &#x20AC;\" "
                "service_type=\"19\"/>\n"
                "\t\t\t<channel service_id=\"6d67\" name=\"Beta &#x4E2D;\" service_type=\"02\"/>\n"
                "\t\t</transponder>\n"
                "\t\t<transponder id=\"0442\" onid=\"0001\" frequency=\"10744000\" inversion=\"0\" "
                "symbol_rate=\"22000000\" fec_inner=\"4\" polarization=\"0\">\n"
                "\t\t\t<channel service_id=\"0a0b\" name=\"Radio\" service_type=\"02\"/>\n"
                "\t\t</transponder>\n"
                "\t</sat>\n"
                "\t<sat name=\"Hispasat\" diseqc=\"-1\" position=\"-300\">\n"
                "\t\t<transponder id=\"0003\" onid=\"0002\" frequency=\"12000000\" inversion=\"2\" "
                "symbol_rate=\"29900000\" fec_inner=\"5\" polarization=\"0\">\n"
                "\t\t\t<channel service_id=\"0001\" name=\"Hola \xF1\" service_type=\"01\"/>\n"
                "\t\t</transponder>\n"
                "\t</sat>\n"
                "</zapit>\n",
                "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n"
                "\t<Bouquet name=\"Favoriten &#x20AC;\" hidden=\"1\" locked=\"0\">\n"
                "\t\t<channel serviceID=\"6d66\" name=\"Alpha &amp; &quot;\xC4&quot; &lt;1&gt; &#x20AC;\" "
                "tsid=\"0441\" onid=\"0001\" sat_position=\"192\"/>\n"
                "\t\t<channel serviceID=\"0001\" name=\"Hola \xF1\" tsid=\"0003\" onid=\"0002\" "
                "sat_position=\"-300\"/>\n"
                "\t</Bouquet>\n"
                "\t<Bouquet name=\"Radio\" hidden=\"0\" locked=\"1\">\n"
                "\t\t<channel serviceID=\"0a0b\" name=\"Radio\" tsid=\"0442\" onid=\"0001\" sat_position=\"192\"/>\n"
                "\t</Bouquet>\n"
                "</zapit>\n"};
    // UTF-8 with names as raw UTF-8 bytes, and short attribute names. fec is a combined code: 21 =
    // 19 + 2 reads as DVB-S2 8PSK 3/4, 16 = 10 + 6 as DVB-S2 QPSK 3/5, and 5 as DVB-S 5/6. Bouquet
    // entries give frq in MHz (11954), where TS gives kHz (11954000).
    case Generation::api2:
        return {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"2\">\n"
                "\t<sat name=\"Astra \xC3\x84 \xE2\x82\xAC\" diseqc=\"2\" position=\"192\">\n"
                "\t\t<TS id=\"0441\" on=\"0001\" frq=\"11954000\" inv=\"1\" sr=\"27500000\" fec=\"21\" pol=\"1\">\n"
                "\t\t\t<S i=\"6d66\" n=\"Alpha &amp; &quot;\xC3\x84&quot; &lt;1&gt; \xE2\x82\xAC\" v=\"00a1\" "
                "a=\"00a2\" p=\"00a3\" pmt=\"0064\" tx=\"00a5\" t=\"19\"/>\n"
                "\t\t\t<S i=\"6d67\" n=\"Beta \xE4\xB8\xAD\" t=\"2\"/>\n"
                "\t\t</TS>\n"
                "\t\t<TS id=\"0442\" on=\"0001\" frq=\"10744000\" inv=\"0\" sr=\"22000000\" fec=\"16\" pol=\"0\">\n"
                "\t\t\t<S i=\"0a0b\" n=\"Radio\" pmt=\"0100\" t=\"2\"/>\n"
                "\t\t</TS>\n"
                "\t</sat>\n"
                "\t<sat name=\"Hispasat\" diseqc=\"-1\" position=\"-300\">\n"
                "\t\t<TS id=\"0003\" on=\"0002\" frq=\"12000000\" inv=\"2\" sr=\"29900000\" fec=\"5\" pol=\"0\">\n"
                "\t\t\t<S i=\"0001\" n=\"Hola \xC3\xB1\" v=\"0200\" a=\"0201\" t=\"1\"/>\n"
                "\t\t</TS>\n"
                "\t</sat>\n"
                "</zapit>\n",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"2\">\n"
                "\t<Bouquet name=\"Favoriten \xE2\x82\xAC\" hidden=\"1\" locked=\"0\">\n"
                "\t\t<S i=\"6d66\" n=\"Alpha &amp; &quot;\xC3\x84&quot; &lt;1&gt; \xE2\x82\xAC\" t=\"0441\" "
                "on=\"0001\" s=\"192\" frq=\"11954\"/>\n"
                "\t\t<S i=\"0001\" n=\"Hola \xC3\xB1\" t=\"0003\" on=\"0002\" s=\"-300\" frq=\"12000\"/>\n"
                "\t</Bouquet>\n"
                "\t<Bouquet name=\"Radio\" hidden=\"0\" locked=\"1\">\n"
                "\t\t<S i=\"0a0b\" n=\"Radio\" t=\"0442\" on=\"0001\" s=\"192\" frq=\"10744\"/>\n"
                "\t</Bouquet>\n"
                "</zapit>\n"};
    // api 3 and api 4 share one text. The flag four switches the parts that differ: the tuning
    // attributes, the terrestrial and cable sys, and the bouquets' epg and l.
    case Generation::api3:
    case Generation::api4: {
        const bool four = generation == Generation::api4;
        // api 3 says a satellite's system and modulation in its fec; api 4 in mod and sys.
        const auto sat_tuning = [&](const char* combined, const char* fec, const char* mod, const char* sys) {
            return four ? std::string(" fec=\"") + fec + "\" pol=\"" + "%\" mod=\"" + mod + "\" sys=\"" + sys + "\""
                        : std::string(" fec=\"") + combined + "\" pol=\"%\"";
        };
        // Replaces the first '%' with the polarization. The text must contain one, because find
        // would return npos and replace would throw std::out_of_range.
        const auto polarized = [](std::string text, const char* pol) { return text.replace(text.find('%'), 1, pol); };
        // sys is appended to the terrestrial TS only in api 4; api 3 terrestrial transponders have
        // no sys attribute.
        const std::string sys = four ? " sys=\"4\"" : "";
        // Likewise for both cable transponders: a sys attribute in api 4, none in api 3.
        const std::string cable_sys = four ? " sys=\"2\"" : "";
        // The terrestrial network sits between the two satellites, so a reader must track the
        // enclosing network for each TS. The terrestrial frq is 474000000 and the cable frq values
        // are 346000 and 354000. The api 4 bouquets add epg to both bouquets and l to two of the
        // three entries; the Radio entry has none.
        return {std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"") + (four ? "4" : "3") +
                    "\">\n"
                    "\t<sat name=\"Astra \xC3\x84 \xE2\x82\xAC\" position=\"192\" diseqc=\"2\" uncommited=\"3\">\n"
                    "\t\t<TS id=\"0441\" on=\"0001\" frq=\"11954000\" inv=\"1\" sr=\"27500000\"" +
                    polarized(sat_tuning("21", "3", "9", "1"), "1") +
                    ">\n"
                    "\t\t\t<S i=\"6d66\" n=\"Alpha &amp; &quot;\xC3\x84&quot; &lt;1&gt; \xE2\x82\xAC\" v=\"00a1\" "
                    "a=\"00a2\" p=\"00a3\" pmt=\"0064\" tx=\"00a5\" t=\"19\" vt=\"1\" s=\"1\" num=\"7\" f=\"3\"/>\n"
                    "\t\t\t<S i=\"6d67\" n=\"Beta \xE4\xB8\xAD\" t=\"2\" s=\"0\" num=\"8\" f=\"1\"/>\n"
                    "\t\t</TS>\n"
                    "\t\t<TS id=\"0442\" on=\"0001\" frq=\"10744000\" inv=\"0\" sr=\"22000000\"" +
                    polarized(sat_tuning("16", "10", "0", "1"), "0") +
                    ">\n"
                    "\t\t\t<S i=\"0a0b\" n=\"Radio\" pmt=\"0100\" t=\"2\" s=\"0\" num=\"9\" f=\"0\"/>\n"
                    "\t\t</TS>\n"
                    "\t</sat>\n"
                    "\t<terrestrial name=\"DVB-T Berlin\" position=\"-10\">\n"
                    "\t\t<TS id=\"0301\" on=\"2114\" frq=\"474000000\" inv=\"2\" bw=\"0\" hp=\"2\" lp=\"9\" con=\"3\" "
                    "tm=\"1\" gi=\"2\" hi=\"0\"" + sys +
                    ">\n"
                    "\t\t\t<S i=\"0101\" n=\"Das Erste\" t=\"1\" s=\"0\" num=\"0\" f=\"0\"/>\n"
                    "\t\t</TS>\n"
                    "\t</terrestrial>\n"
                    "\t<sat name=\"Hispasat\" position=\"-300\" diseqc=\"-1\" uncommited=\"-1\">\n"
                    "\t\t<TS id=\"0003\" on=\"0002\" frq=\"12000000\" inv=\"2\" sr=\"29900000\"" +
                    polarized(sat_tuning("5", "5", "0", "0"), "0") +
                    ">\n"
                    "\t\t\t<S i=\"0001\" n=\"Hola \xC3\xB1\" v=\"0200\" a=\"0201\" t=\"1\" s=\"0\" num=\"1\" f=\"0\"/>\n"
                    "\t\t</TS>\n"
                    "\t</sat>\n"
                    "\t<cable name=\"Kabel\" position=\"-20\">\n"
                    "\t\t<TS id=\"0402\" on=\"0085\" frq=\"346000\" inv=\"2\" sr=\"6900000\" fec=\"0\" mod=\"5\"" +
                    cable_sys +
                    ">\n"
                    "\t\t\t<S i=\"0102\" n=\"C1\" t=\"1\" s=\"1\" num=\"0\" f=\"0\"/>\n"
                    "\t\t</TS>\n"
                    "\t\t<TS id=\"0403\" on=\"0085\" frq=\"354000\" inv=\"1\" sr=\"6875000\" fec=\"9\" mod=\"3\"" +
                    cable_sys +
                    ">\n"
                    "\t\t\t<S i=\"0103\" n=\"C2\" t=\"1\" s=\"0\" num=\"0\" f=\"0\"/>\n"
                    "\t\t</TS>\n"
                    "\t</cable>\n"
                    "</zapit>\n",
                std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"") + (four ? "4" : "3") +
                    "\">\n"
                    "\t<Bouquet name=\"Favoriten \xE2\x82\xAC\" hidden=\"1\" locked=\"0\"" +
                    (four ? " epg=\"1\"" : "") +
                    ">\n"
                    "\t\t<S i=\"6d66\" n=\"Alpha &amp; &quot;\xC3\x84&quot; &lt;1&gt; \xE2\x82\xAC\" t=\"0441\" "
                    "on=\"0001\" s=\"192\" frq=\"11954\"" +
                    (four ? " l=\"5\"" : "") +
                    "/>\n"
                    "\t\t<S i=\"0001\" n=\"Hola \xC3\xB1\" t=\"0003\" on=\"0002\" s=\"-300\" frq=\"12000\"" +
                    (four ? " l=\"2\"" : "") +
                    "/>\n"
                    "\t</Bouquet>\n"
                    "\t<Bouquet name=\"Radio\" hidden=\"0\" locked=\"1\"" +
                    (four ? " epg=\"0\"" : "") +
                    ">\n"
                    "\t\t<S i=\"0a0b\" n=\"Radio\" t=\"0442\" on=\"0001\" s=\"192\" frq=\"10744\"/>\n"
                    "\t</Bouquet>\n"
                    "</zapit>\n"};
    }
    }
    // Reached only after the enigma2 break or for a value outside the switch: two empty documents.
    return {};
}

// How a generation writes a value: which element and attribute, and how to read it.
// combined: a satellite's fec without sys, read as fec, system and modulation.
enum class Kind { text, hex, decimal, fec, combined };

// key is the meaning shared by all generations, so readings from different generations compare key
// by key. attribute is the XML name in this generation, and kind says how its text is parsed.
struct AttributeMeaning {
    std::string key;  // the value's meaning, the same in every generation
    std::string attribute;
    Kind kind;
};

// level groups elements of different names across generations; holds and what_fits in the
// round-trip test match on it.
struct ElementMeaning {
    std::string level;  // network, transponder, service, bouquet, entry
    std::vector<AttributeMeaning> attributes;
};

// Element name -> what it holds, for one generation.
inline std::map<std::string, ElementMeaning> generation_meaning(Generation generation) {
    // Short names that keep the tables below readable.
    const Kind T = Kind::text, H = Kind::hex, D = Kind::decimal, F = Kind::fec;
    const bool layout = is_layout(generation);
    const bool old = generation == Generation::old_layout;
    std::map<std::string, ElementMeaning> meaning;
    if (layout) {
        // The old layout's sat has only name and diseqc; the new layout adds position.
        ElementMeaning sat{"network", {{"name", "name", T}, {"diseqc", "diseqc", D}}};
        if (!old) sat.attributes.push_back({"position", "position", D});
        meaning["sat"] = sat;
        // fec_inner is read through fec_codes, whose numbering differs between the two layouts.
        ElementMeaning ts{"transponder",
                          {{"tsid", "id", H}, {"onid", "onid", H}, {"frequency", "frequency", D},
                           {"symbol_rate", "symbol_rate", D}, {"fec", "fec_inner", F},
                           {"polarization", "polarization", D}}};
        // inversion exists only in the new layout.
        if (!old) ts.attributes.push_back({"inversion", "inversion", D});
        meaning["transponder"] = ts;
        // type is hex in both layouts whether written with four digits or two; channel_nr exists
        // only in the old layout.
        ElementMeaning channel{"service", {{"sid", "service_id", H}, {"name", "name", T}, {"type", "service_type", H}}};
        if (old) channel.attributes.push_back({"number", "channel_nr", D});
        meaning["channel"] = channel;
        meaning["Bouquet"] = {"bouquet", {{"name", "name", T}, {"hidden", "hidden", D}, {"locked", "locked", D}}};
        // In a bouquets file <channel> is an entry: the caller tells the files apart.
        meaning["entry"] = {"entry", {{"sid", "serviceID", H}, {"name", "name", T}, {"onid", "onid", H}}};
        // New layout entries add tsid and the sat_position; both are absent from old layout
        // entries.
        if (!old) {
            meaning["entry"].attributes.push_back({"tsid", "tsid", H});
            meaning["entry"].attributes.push_back({"position", "sat_position", D});
        }
        return meaning;
    }
    // three is true for api 3 and api 4, four only for api 4.
    const bool three = generation != Generation::api2;
    const bool four = generation == Generation::api4;
    // Every api generation's sat carries a position; api 3 and api 4 add uncommited.
    ElementMeaning sat{"network", {{"name", "name", T}, {"diseqc", "diseqc", D}, {"position", "position", D}}};
    if (three) sat.attributes.push_back({"uncommited", "uncommited", D});
    meaning["sat"] = sat;
    // Terrestrial and cable networks exist only from api 3 on. They share name and position but
    // have no diseqc.
    if (three) {
        meaning["terrestrial"] = {"network", {{"name", "name", T}, {"position", "position", D}}};
        meaning["cable"] = meaning["terrestrial"];
    }
    // "TS" here means a satellite transponder. Its fec is combined in api 2 and 3, while api 4
    // keeps a plain code rate with mod and sys of their own.
    ElementMeaning ts{"transponder",
                      {{"tsid", "id", H}, {"onid", "on", H}, {"frequency", "frq", D}, {"inversion", "inv", D},
                       {"symbol_rate", "sr", D}, {"fec", "fec", four ? F : Kind::combined},
                       {"polarization", "pol", D}}};
    if (four) {
        ts.attributes.push_back({"modulation", "mod", D});
        ts.attributes.push_back({"system", "sys", D});
    }
    meaning["TS"] = ts;
    // "TS terrestrial" and "TS cable" are keys, not element names. The caller joins each TS with
    // the kind of its enclosing network.
    if (three) {
        // Terrestrial frq in Hz, cable in kHz; codes in the drivers' numbering.
        ElementMeaning terrestrial{"transponder",
                                   {{"tsid", "id", H}, {"onid", "on", H}, {"frequency", "frq", D},
                                    {"inversion", "inv", D}, {"bandwidth", "bw", D}, {"code_rate_hp", "hp", D},
                                    {"code_rate_lp", "lp", D}, {"constellation", "con", D},
                                    {"transmission_mode", "tm", D}, {"guard_interval", "gi", D},
                                    {"hierarchy", "hi", D}}};
        // A cable fec is a plain code rate even in api 3, unlike the satellite fec of that
        // generation.
        ElementMeaning cable{"transponder",
                             {{"tsid", "id", H}, {"onid", "on", H}, {"frequency", "frq", D}, {"inversion", "inv", D},
                              {"symbol_rate", "sr", D}, {"fec", "fec", F}, {"modulation", "mod", D}}};
        if (four) {
            terrestrial.attributes.push_back({"system", "sys", D});
            cable.attributes.push_back({"system", "sys", D});
        }
        meaning["TS terrestrial"] = terrestrial;
        meaning["TS cable"] = cable;
    }
    // The pids are hex and exist only in the api generations, so a layout target drops them.
    ElementMeaning service{"service",
                           {{"sid", "i", H}, {"name", "n", T}, {"type", "t", H}, {"video_pid", "v", H},
                            {"audio_pid", "a", H}, {"pcr_pid", "p", H}, {"pmt_pid", "pmt", H},
                            {"teletext_pid", "tx", H}}};
    // api 3 and api 4 add four decimal service values.
    if (three)
        for (AttributeMeaning extra : {AttributeMeaning{"video_type", "vt", D}, AttributeMeaning{"scrambled", "s", D},
                                       AttributeMeaning{"number", "num", D}, AttributeMeaning{"flags", "f", D}})
            service.attributes.push_back(extra);
    meaning["S"] = service;
    meaning["Bouquet"] = {"bouquet", {{"name", "name", T}, {"hidden", "hidden", D}, {"locked", "locked", D}}};
    if (four) meaning["Bouquet"].attributes.push_back({"epg", "epg", D});
    // The entry frequency is kept as written, in MHz in the lists, and its position comes from s.
    meaning["entry"] = {"entry",
                        {{"sid", "i", H}, {"name", "n", T}, {"tsid", "t", H}, {"onid", "on", H}, {"position", "s", D},
                         {"frequency", "frq", D}}};
    // Here the key equals the attribute name "l", which only api 4 entries carry.
    if (four) meaning["entry"].attributes.push_back({"l", "l", D});
    return meaning;
}

// The code rates by each generation's numbering as its receivers read and write them: the old
// layout its own way, the new layout and the api generations as the receivers' drivers do
// (the new layout's receivers know no rate beyond 8/9).
inline const std::vector<std::string> every_code_rate{"none", "1/2", "2/3", "3/4", "4/5", "5/6", "6/7",
                                                      "7/8",  "8/9", "auto", "3/5", "9/10", "2/5"};

// Code by rate name. The old layout has its own seven codes (3/4 is 3, 5/6 is 4, none is 15). A
// rate missing here, such as 4/5, has no old layout code, so code_rate gives "code N" for unknown
// numbers.
inline std::map<std::string, int> fec_codes(Generation generation) {
    if (generation == Generation::old_layout)
        return {{"auto", 0}, {"1/2", 1}, {"2/3", 2}, {"3/4", 3}, {"5/6", 4}, {"7/8", 5}, {"none", 15}};
    // The drivers' numbering 0 to 9 serves the new layout. The api generations add 3/5, 9/10 and
    // 2/5 as 10 to 12, which completes every_code_rate.
    std::map<std::string, int> driver{{"none", 0}, {"1/2", 1}, {"2/3", 2}, {"3/4", 3}, {"4/5", 4},
                                      {"5/6", 5},  {"6/7", 6}, {"7/8", 7}, {"8/9", 8}, {"auto", 9}};
    if (generation != Generation::new_layout)
        for (const auto& [rate, code] : {std::pair{"3/5", 10}, std::pair{"9/10", 11}, std::pair{"2/5", 12}})
            driver[rate] = code;
    return driver;
}

// How the receiver reads a satellite's fec where the TS has no sys: code, then system
// (0 DVB-S, 1 DVB-S2), modulation (0 QPSK, 9 8PSK, 6 auto) and code rate. 1-9 are DVB-S with
// the drivers' rates; DVB-S2 QPSK and 8PSK count nine rates each in the order below; 28 is
// DVB-S2 with everything left to the tuner; 0 and anything else DVB-S auto.
struct CombinedMeaning {
    // code is the satellite fec value as written; system, modulation and rate are strings compared
    // directly with reading values.
    int code;
    std::string system, modulation, rate;
};
// 28 entries: 1 to 9 DVB-S with the dvb_s rates, 10 to 18 DVB-S2 QPSK and 19 to 27 DVB-S2 8PSK
// with the dvb_s2 rates, and 28 DVB-S2 with modulation 6 and rate auto. The dvb_s2 order is not
// the drivers' order: 4/5 is eighth, so 17 is QPSK 4/5.
inline std::vector<CombinedMeaning> combined_codes() {
    std::vector<CombinedMeaning> codes;
    const std::vector<std::string> dvb_s{"1/2", "2/3", "3/4", "4/5", "5/6", "6/7", "7/8", "8/9", "auto"};
    const std::vector<std::string> dvb_s2{"1/2", "2/3", "3/4", "5/6", "7/8", "8/9", "3/5", "4/5", "9/10"};
    for (int i = 0; i < 9; ++i) codes.push_back({1 + i, "0", "0", dvb_s[i]});
    for (int i = 0; i < 9; ++i) codes.push_back({10 + i, "1", "0", dvb_s2[i]});
    for (int i = 0; i < 9; ++i) codes.push_back({19 + i, "1", "9", dvb_s2[i]});
    codes.push_back({28, "1", "6", "auto"});
    return codes;
}
// Linear search over the table. A code not in it, such as 0 or 40, reads as DVB-S auto with the
// code kept.
inline CombinedMeaning combined_meaning(int code) {
    for (const CombinedMeaning& meaning : combined_codes())
        if (meaning.code == code) return meaning;
    return {code, "0", "0", "auto"};
}

// Reverse lookup through fec_codes. Each generation's codes are distinct, so at most one rate
// matches; 99 gives "code 99".
inline std::string code_rate(Generation generation, int code) {
    for (const auto& [rate, number] : fec_codes(generation))
        if (number == code) return rate;
    return "code " + std::to_string(code);
}

}  // namespace quorvel::testing
