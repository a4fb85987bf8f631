// The zapit generations as tables: what the reader recognises and the writer writes, in order.
#include "zapit/generation.h"

#include <array>

namespace quorvel {

namespace {

using F = Field;
using V = ValueFormat;

// Code rates: the old layout numbers them its own way; the new layout and the api generations
// as the receivers' drivers do. The new layout is read with 0 as auto, as the channel-list
// conversion writes it, and 15 as none, as the old-to-new conversion carries the old code;
// it is written as its receivers read it, without the rates they do not know.
constexpr CodePair old_fec_codes[] = {{0, fec_auto}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 7}, {15, fec_none}};
// Maps file codes to model rates: each code reads as itself except 0, which is none, and 9, which
// is auto; fec_from_file searches the file column and fec_to_file the model column.
constexpr CodePair driver_fec_codes[] = {{0, fec_none}, {1, 1}, {2, 2},         {3, 3},   {4, 4},   {5, 5},  {6, 6},
                                         {7, 7},        {8, 8}, {9, fec_auto}, {10, 10}, {11, 11}, {12, 12}};
// Reading the new layout, both 0 and 9 give auto and 15 gives none; 13 and 14 are not listed, so
// fec_from_file reads them as auto.
constexpr CodePair new_layout_fec_codes[] = {{0, fec_auto}, {1, 1},   {2, 2},   {3, 3},   {4, 4},
                                             {5, 5},        {6, 6},   {7, 7},   {8, 8},   {9, fec_auto},
                                             {10, 10},      {11, 11}, {12, 12}, {15, fec_none}};
// Writing it, only the rates up to 8 have codes of their own; fec_to_file sends rates 10, 11 and
// 12 to the table's auto code, and fec_none comes out as 0.
constexpr CodePair new_layout_fec_written[] = {{0, fec_none}, {1, 1}, {2, 2}, {3, 3}, {4, 4},
                                               {5, 5},        {6, 6}, {7, 7}, {8, 8}, {9, fec_auto}};

// The modulations the combined code names, in the drivers' numbering.
constexpr std::uint32_t modulation_qpsk = 0;
// A DVB-S2 transponder with this modulation, or none, and an auto rate counts as exact at code 28.
constexpr std::uint32_t modulation_auto = 6;
constexpr std::uint32_t modulation_8psk = 9;
// DVB-S2X has no codes of its own; fec_code_written looks it up among the DVB-S2 entries.
constexpr std::uint32_t system_dvb_s2x = 12;

// A satellite transponder's fec where it has no sys: 1-9 DVB-S, then DVB-S2 QPSK and 8PSK
// with nine rates each in the order the receivers' enum of satellites.xml rates gives, and 28
// for DVB-S2 with everything left to the tuner.
constexpr std::uint32_t dvb_s2_rates[] = {1, 2, 3, 5, 7, 8, 10, 4, 11};
// Entry i holds file code i + 1, and lookups scan by the file field: codes 1 to 8 are DVB-S with
// the rate equal to the code, 9 is DVB-S auto, and 10 to 18 QPSK and 19 to 27 8PSK take
// dvb_s2_rates in order. Example: code 13 is index 12, so i = 3 and it means DVB-S2 QPSK with rate
// 5; code 22 is the same rate in 8PSK.
constexpr auto make_combined_codes() {
    std::array<CombinedCode, 28> codes{};
    for (std::uint32_t rate = 1; rate <= 8; ++rate) codes[rate - 1] = {rate, no_value, no_value, rate};
    codes[8] = {9, no_value, no_value, fec_auto};
    for (std::uint32_t i = 0; i < 9; ++i) {
        codes[9 + i] = {10 + i, system_dvb_s2, modulation_qpsk, dvb_s2_rates[i]};
        codes[18 + i] = {19 + i, system_dvb_s2, modulation_8psk, dvb_s2_rates[i]};
    }
    codes[27] = {28, system_dvb_s2, modulation_auto, fec_auto};
    return codes;
}
// Built at compile time; all 28 slots are filled, so no zeroed entry is left and file code 0
// matches nothing.
constexpr auto combined_codes = make_combined_codes();
// The fallbacks when no entry fits: 9 for DVB-S and any other system, 28 for DVB-S2 and S2X.
constexpr std::uint32_t combined_dvb_s_auto = 9;
constexpr std::uint32_t combined_dvb_s2_auto = 28;

// The layouts, in the order and with the widths the channel-list conversion writes.
constexpr AttributeRule old_sat[] = {{"name", F::name, V::text, 0, ""}, {"diseqc", F::diseqc, V::signed_decimal, 0, "0"}};
// Each rule gives the attribute name, the model field, its format, the hex width and the text that
// stands for a missing value, as the tsid placeholder below shows; the new layout adds position to
// the old one.
constexpr AttributeRule new_sat[] = {{"name", F::name, V::text, 0, ""},
                                     {"diseqc", F::diseqc, V::signed_decimal, 0, "0"},
                                     {"position", F::position, V::position, 0, "0"}};
// Old transponders have no inversion; new ones add it between frequency and symbol rate, with "2"
// as its missing-value text.
constexpr AttributeRule old_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"}, {"onid", F::original_network_id, V::hex, 4, "0000"},
    {"frequency", F::frequency, V::frequency, 0, "0"}, {"symbol_rate", F::symbol_rate, V::symbol_rate, 0, "0"},
    {"fec_inner", F::fec, V::fec, 0, "0"},             {"polarization", F::polarization, V::decimal, 0, "0"}};
constexpr AttributeRule new_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"},   {"onid", F::original_network_id, V::hex, 4, "0000"},
    {"frequency", F::frequency, V::frequency, 0, "0"},   {"inversion", F::inversion, V::decimal, 0, "2"},
    {"symbol_rate", F::symbol_rate, V::symbol_rate, 0, "0"}, {"fec_inner", F::fec, V::fec, 0, "0"},
    {"polarization", F::polarization, V::decimal, 0, "0"}};
// Old channels write a four-digit type and a channel number; new ones a two-digit type and no
// number.
constexpr AttributeRule old_channel[] = {{"service_id", F::service_id, V::hex, 4, "0000"},
                                         {"name", F::name, V::text, 0, ""},
                                         {"service_type", F::service_type, V::hex, 4, "0000"},
                                         {"channel_nr", F::number, V::decimal, 0, "0"}};
constexpr AttributeRule new_channel[] = {{"service_id", F::service_id, V::hex, 4, "0000"},
                                         {"name", F::name, V::text, 0, ""},
                                         {"service_type", F::service_type, V::hex, 2, "00"}};
constexpr AttributeRule layout_bouquet[] = {{"name", F::name, V::text, 0, ""},
                                            {"hidden", F::hidden, V::decimal, 0, "0"},
                                            {"locked", F::locked, V::decimal, 0, "0"}};
// Old entries name a channel by service id and onid alone; the new layout adds the tsid and the
// satellite position.
constexpr AttributeRule old_entry[] = {{"serviceID", F::entry_service_id, V::hex, 4, "0000"},
                                       {"name", F::name, V::text, 0, ""},
                                       {"onid", F::entry_original_network_id, V::hex, 4, "0000"}};
// An unknown tsid is written as the placeholder the tsid update fills.
constexpr AttributeRule new_entry[] = {{"serviceID", F::entry_service_id, V::hex, 4, "0000"},
                                       {"name", F::name, V::text, 0, ""},
                                       {"tsid", F::entry_transport_stream_id, V::hex, 4, "????"},
                                       {"onid", F::entry_original_network_id, V::hex, 4, "0000"},
                                       {"sat_position", F::entry_position, V::position, 0, "0"}};

// The api generations.
constexpr AttributeRule api2_sat[] = {{"name", F::name, V::text, 0, ""},
                                      {"diseqc", F::diseqc, V::signed_decimal, 0, "-1"},
                                      {"position", F::position, V::signed_decimal, 0, ""}};
// Unlike api 2, position comes before diseqc and uncommited is added; position's missing-value
// text is empty.
constexpr AttributeRule api3_sat[] = {{"name", F::name, V::text, 0, ""},
                                      {"position", F::position, V::signed_decimal, 0, ""},
                                      {"diseqc", F::diseqc, V::signed_decimal, 0, "-1"},
                                      {"uncommited", F::uncommited, V::signed_decimal, 0, "-1"}};
// Terrestrial and cable networks share this rule: a name and a position, with no diseqc.
constexpr AttributeRule api3_network[] = {{"name", F::name, V::text, 0, ""},
                                          {"position", F::position, V::signed_decimal, 0, ""}};
// Satellites without sys (api 2 and 3) say their system and modulation in the code rate.
constexpr AttributeRule api3_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"}, {"on", F::original_network_id, V::hex, 4, "0000"},
    {"frq", F::frequency, V::frequency, 0, "0"},       {"inv", F::inversion, V::decimal, 0, "2"},
    {"sr", F::symbol_rate, V::symbol_rate, 0, "0"},    {"fec", F::fec, V::combined_fec, 0, "9"},
    {"pol", F::polarization, V::decimal, 0, "0"}};
// Api 4 writes the plain rate in fec and states mod and sys on their own, where api 2 and 3 fold
// them into the combined code; pli, plc and plm have empty missing-value text.
constexpr AttributeRule api4_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"}, {"on", F::original_network_id, V::hex, 4, "0000"},
    {"frq", F::frequency, V::frequency, 0, "0"},       {"inv", F::inversion, V::decimal, 0, "2"},
    {"sr", F::symbol_rate, V::symbol_rate, 0, "0"},    {"fec", F::fec, V::fec, 0, "9"},
    {"pol", F::polarization, V::decimal, 0, "0"},      {"mod", F::modulation, V::decimal, 0, "0"},
    // A multistream's input stream id and its PLS, only where the source has them.
    {"pli", F::stream_id, V::decimal, 0, ""},          {"plc", F::pls_code, V::decimal, 0, ""},
    {"plm", F::pls_mode, V::decimal, 0, ""},           {"sys", F::system, V::decimal, 0, "0"}};
// Terrestrial and cable transponders carry their own values; absent ones are left to the tuner.
// The PLP goes only with DVB-T2, which is how api 3 tells it without a sys.
constexpr AttributeRule api3_terrestrial_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"}, {"on", F::original_network_id, V::hex, 4, "0000"},
    {"frq", F::frequency, V::terrestrial_frequency, 0, "0"}, {"inv", F::inversion, V::decimal, 0, "2"},
    {"bw", F::bandwidth, V::decimal, 0, "3"},          {"hp", F::code_rate_hp, V::decimal, 0, "9"},
    {"lp", F::code_rate_lp, V::decimal, 0, "9"},       {"con", F::modulation, V::decimal, 0, "6"},
    {"tm", F::transmission_mode, V::decimal, 0, "2"},  {"gi", F::guard_interval, V::decimal, 0, "4"},
    {"hi", F::hierarchy, V::decimal, 0, "4"},          {"pli", F::stream_id, V::decimal, 0, ""}};
// The same as api 3 plus sys, whose missing-value text is 4; the api 4 cable rule adds sys with 2.
constexpr AttributeRule api4_terrestrial_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"}, {"on", F::original_network_id, V::hex, 4, "0000"},
    {"frq", F::frequency, V::terrestrial_frequency, 0, "0"}, {"inv", F::inversion, V::decimal, 0, "2"},
    {"bw", F::bandwidth, V::decimal, 0, "3"},          {"hp", F::code_rate_hp, V::decimal, 0, "9"},
    {"lp", F::code_rate_lp, V::decimal, 0, "9"},       {"con", F::modulation, V::decimal, 0, "6"},
    {"tm", F::transmission_mode, V::decimal, 0, "2"},  {"gi", F::guard_interval, V::decimal, 0, "4"},
    {"hi", F::hierarchy, V::decimal, 0, "4"},          {"pli", F::stream_id, V::decimal, 0, ""},
    {"sys", F::system, V::decimal, 0, "4"}};
// Cable in api 3 already carries its own mod and a plain fec; api 4 adds only sys.
constexpr AttributeRule api3_cable_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"}, {"on", F::original_network_id, V::hex, 4, "0000"},
    {"frq", F::frequency, V::cable_frequency, 0, "0"}, {"inv", F::inversion, V::decimal, 0, "2"},
    {"sr", F::symbol_rate, V::symbol_rate, 0, "0"},    {"fec", F::fec, V::fec, 0, "9"},
    {"mod", F::modulation, V::decimal, 0, "6"}};
constexpr AttributeRule api4_cable_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"}, {"on", F::original_network_id, V::hex, 4, "0000"},
    {"frq", F::frequency, V::cable_frequency, 0, "0"}, {"inv", F::inversion, V::decimal, 0, "2"},
    {"sr", F::symbol_rate, V::symbol_rate, 0, "0"},    {"fec", F::fec, V::fec, 0, "9"},
    {"mod", F::modulation, V::decimal, 0, "6"},        {"sys", F::system, V::decimal, 0, "2"}};
// Pids are four hex digits with empty missing-value text; the type is hex with no padding.
constexpr AttributeRule api2_service[] = {
    {"i", F::service_id, V::hex, 4, "0000"}, {"n", F::name, V::text, 0, ""},
    {"v", F::video_pid, V::hex, 4, ""},      {"a", F::audio_pid, V::hex, 4, ""},
    {"p", F::pcr_pid, V::hex, 4, ""},        {"pmt", F::pmt_pid, V::hex, 4, ""},
    {"tx", F::teletext_pid, V::hex, 4, ""},  {"t", F::service_type, V::hex, 1, "0"}};
// Api 3 and 4 services add video type, scrambled, number and flags to api 2's attributes.
constexpr AttributeRule api3_service[] = {
    {"i", F::service_id, V::hex, 4, "0000"}, {"n", F::name, V::text, 0, ""},
    {"v", F::video_pid, V::hex, 4, ""},      {"a", F::audio_pid, V::hex, 4, ""},
    {"p", F::pcr_pid, V::hex, 4, ""},        {"pmt", F::pmt_pid, V::hex, 4, ""},
    {"tx", F::teletext_pid, V::hex, 4, ""},  {"t", F::service_type, V::hex, 1, "0"},
    {"vt", F::video_type, V::decimal, 0, ""}, {"s", F::scrambled, V::decimal, 0, "0"},
    {"num", F::number, V::decimal, 0, "0"},  {"f", F::flags, V::decimal, 0, "0"}};
constexpr AttributeRule api2_bouquet[] = {{"name", F::name, V::text, 0, ""},
                                          {"hidden", F::hidden, V::decimal, 0, "0"},
                                          {"locked", F::locked, V::decimal, 0, "0"}};
// Api 4 bouquets add epg to the api 2 attributes.
constexpr AttributeRule api4_bouquet[] = {{"name", F::name, V::text, 0, ""},
                                          {"hidden", F::hidden, V::decimal, 0, "0"},
                                          {"locked", F::locked, V::decimal, 0, "0"},
                                          {"epg", F::epg, V::decimal, 0, "0"}};
constexpr AttributeRule api2_entry[] = {{"i", F::entry_service_id, V::hex, 4, "0000"},
                                        {"n", F::name, V::text, 0, ""},
                                        {"t", F::entry_transport_stream_id, V::hex, 4, "0000"},
                                        {"on", F::entry_original_network_id, V::hex, 4, "0000"},
                                        {"s", F::entry_position, V::signed_decimal, 0, "0"},
                                        {"frq", F::entry_frequency, V::decimal, 0, ""}};
// Api 4 entries add l, with empty missing-value text, to the api 2 attributes.
constexpr AttributeRule api4_entry[] = {{"i", F::entry_service_id, V::hex, 4, "0000"},
                                        {"n", F::name, V::text, 0, ""},
                                        {"t", F::entry_transport_stream_id, V::hex, 4, "0000"},
                                        {"on", F::entry_original_network_id, V::hex, 4, "0000"},
                                        {"s", F::entry_position, V::signed_decimal, 0, "0"},
                                        {"frq", F::entry_frequency, V::decimal, 0, ""},
                                        {"l", F::entry_l, V::decimal, 0, ""}};

// An element with no rules, for generations without terrestrial or cable sections; rules_hold
// finds nothing in it.
constexpr ElementRule none{};

// Per generation: the display name, the api number text, a flag that is true for the api
// generations, the two file names, the element rules for sats, terrestrial and cable networks,
// their transponders, services, bouquets and entries, then the read and written rate tables, the
// auto code and a last flag that is true for the two layouts. The old layout writes 0 as its auto
// code; api 2 has no terrestrial or cable rules and shares api 3's combined-code satellite
// transponders.
constexpr GenerationTable tables[] = {
    {Generation::old_layout, "old layout", "", false, "services.xml", "bouquets.xml",
     {"sat", old_sat}, none, none, {"transponder", old_transponder}, none, none, {"channel", old_channel},
     {"Bouquet", layout_bouquet}, {"channel", old_entry}, old_fec_codes, old_fec_codes, 0, true},
    {Generation::new_layout, "new layout", "", false, "services.xml", "bouquets.xml",
     {"sat", new_sat}, none, none, {"transponder", new_transponder}, none, none, {"channel", new_channel},
     {"Bouquet", layout_bouquet}, {"channel", new_entry}, new_layout_fec_codes, new_layout_fec_written, fec_auto,
     true},
    {Generation::api2, "api 2", "2", true, "services.xml", "ubouquets.xml",
     {"sat", api2_sat}, none, none, {"TS", api3_transponder}, none, none, {"S", api2_service},
     {"Bouquet", api2_bouquet}, {"S", api2_entry}, driver_fec_codes, driver_fec_codes, fec_auto, false},
    {Generation::api3, "api 3", "3", true, "services.xml", "ubouquets.xml",
     {"sat", api3_sat}, {"terrestrial", api3_network}, {"cable", api3_network}, {"TS", api3_transponder},
     {"TS", api3_terrestrial_transponder}, {"TS", api3_cable_transponder}, {"S", api3_service},
     {"Bouquet", api2_bouquet}, {"S", api2_entry}, driver_fec_codes, driver_fec_codes, fec_auto, false},
    {Generation::api4, "api 4", "4", true, "services.xml", "ubouquets.xml",
     {"sat", api3_sat}, {"terrestrial", api3_network}, {"cable", api3_network}, {"TS", api4_transponder},
     {"TS", api4_terrestrial_transponder}, {"TS", api4_cable_transponder}, {"S", api3_service},
     {"Bouquet", api4_bouquet}, {"S", api4_entry}, driver_fec_codes, driver_fec_codes, fec_auto, false},
};

// True when any attribute carries the field; a combined_fec rule also counts for system and
// modulation because its code encodes them, so api3_transponder holds Field::system without a sys
// attribute.
bool rules_hold(std::span<const AttributeRule> rules, Field field) {
    for (const AttributeRule& rule : rules) {
        if (rule.field == field) return true;
        if (rule.format == ValueFormat::combined_fec && (field == Field::system || field == Field::modulation))
            return true;
    }
    return false;
}

}  // namespace

// A linear search; a generation missing from the tables falls back to the old layout at tables[0].
const GenerationTable& generation_table(Generation generation) {
    for (const GenerationTable& table : tables)
        if (table.generation == generation) return table;
    return tables[0];
}

// An unknown file code reads as auto: in the old layout 4 gives 5, while 6 gives fec_auto.
std::uint32_t fec_from_file(const GenerationTable& table, std::uint32_t code) {
    for (const CodePair& pair : table.fec_codes)
        if (pair.file == code) return pair.model;
    return fec_auto;
}

// Any kind other than sat or terrestrial takes the cable rule.
const ElementRule& transponder_rule(const GenerationTable& table, NetworkKind kind) {
    return kind == NetworkKind::sat           ? table.sat_transponder
           : kind == NetworkKind::terrestrial ? table.terrestrial_transponder
                                              : table.cable_transponder;
}

// Auto and no value both give the table's auto code; a rate missing from the written table does
// too, so the code alone cannot tell a lost rate from auto.
std::uint32_t fec_to_file(const GenerationTable& table, std::uint32_t fec) {
    if (fec == fec_auto || fec == no_value) return table.fec_auto_code;
    for (const CodePair& pair : table.fec_written_codes)
        if (pair.model == fec) return pair.file;
    return table.fec_auto_code;
}

// An unknown code comes back with itself as the file code, no system or modulation and an auto
// rate.
CombinedCode combined_fec_from_file(std::uint32_t code) {
    for (const CombinedCode& combined : combined_codes)
        if (combined.file == code) return combined;
    return {code, no_value, no_value, fec_auto};
}

// Picks the file code for fec and, through exact, says whether that code carries the rate without
// loss, and for combined codes the system and modulation as well.
std::uint32_t fec_code_written(const GenerationTable& table, ValueFormat format, std::uint32_t fec,
                               std::uint32_t system, std::uint32_t modulation, bool& exact) {
    // A missing rate is written as auto.
    if (fec == no_value) fec = fec_auto;
    if (format != ValueFormat::combined_fec) {
        const std::uint32_t code = fec_to_file(table, fec);
        // Exact when the rate was auto or found a code other than the auto code; rate 11 written
        // to the new layout gives its auto code and exact false.
        exact = fec == fec_auto || code != table.fec_auto_code;
        return code;
    }
    // DVB-S2 and S2X both search the DVB-S2 entries by modulation and rate: modulation_8psk with
    // rate 5 gives 22.
    if (system == system_dvb_s2 || system == system_dvb_s2x) {
        for (const CombinedCode& combined : combined_codes)
            if (combined.system == system_dvb_s2 && combined.modulation == modulation && combined.fec == fec) {
                exact = true;
                return combined.file;
            }
        // With no match the code is 28, which counts as exact only when the rate was auto and the
        // modulation absent or auto.
        exact = fec == fec_auto && (modulation == no_value || modulation == modulation_auto);
        return combined_dvb_s2_auto;
    }
    // Any other system, absent included, searches the nine DVB-S entries: rate 3 gives 3 and auto
    // gives 9, while a rate they lack gives 9 with exact false.
    for (const CombinedCode& combined : combined_codes)
        if (combined.system == no_value && combined.fec == fec) {
            exact = true;
            return combined.file;
        }
    exact = false;
    return combined_dvb_s_auto;
}

bool generation_holds(const ElementRule& element, Field field) { return rules_hold(element.attributes, field); }

// True when any of the nine elements holds the field; empty ones from none hold nothing, so api 2
// holds no terrestrial-only field such as bandwidth.
bool generation_holds(const GenerationTable& table, Field field) {
    for (const ElementRule* element : {&table.sat, &table.terrestrial, &table.cable, &table.sat_transponder,
                                       &table.terrestrial_transponder, &table.cable_transponder, &table.service,
                                       &table.bouquet, &table.entry})
        if (rules_hold(element->attributes, field)) return true;
    return false;
}

}  // namespace quorvel
