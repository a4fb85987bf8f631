// The zapit generations as tables: what the reader recognises and the writer writes, in order.
#include "zapit/generation.h"

namespace quorvel {

namespace {

using F = Field;
using V = ValueFormat;

// Code rates: the old layout and api 2 number them their own way; the new layout, api 3 and
// api 4 as the receivers' drivers do. The new layout says 0 for auto, as the channel-list
// conversion writes it, and 15 for none, as the old-to-new conversion carries the old code.
constexpr CodePair old_fec_codes[] = {{0, fec_auto}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 7}, {15, fec_none}};
constexpr CodePair driver_fec_codes[] = {{0, fec_none}, {1, 1}, {2, 2},         {3, 3},   {4, 4},   {5, 5},  {6, 6},
                                         {7, 7},        {8, 8}, {9, fec_auto}, {10, 10}, {11, 11}, {12, 12}};
constexpr CodePair new_layout_fec_codes[] = {{0, fec_auto}, {1, 1},   {2, 2},   {3, 3},   {4, 4},
                                             {5, 5},        {6, 6},   {7, 7},   {8, 8},   {9, fec_auto},
                                             {10, 10},      {11, 11}, {12, 12}, {15, fec_none}};

// The layouts, in the order and with the widths the channel-list conversion writes.
constexpr AttributeRule old_sat[] = {{"name", F::name, V::text, 0, ""}, {"diseqc", F::diseqc, V::signed_decimal, 0, "0"}};
constexpr AttributeRule new_sat[] = {{"name", F::name, V::text, 0, ""},
                                     {"diseqc", F::diseqc, V::signed_decimal, 0, "0"},
                                     {"position", F::position, V::position, 0, "0"}};
constexpr AttributeRule old_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"}, {"onid", F::original_network_id, V::hex, 4, "0000"},
    {"frequency", F::frequency, V::frequency, 0, "0"}, {"symbol_rate", F::symbol_rate, V::symbol_rate, 0, "0"},
    {"fec_inner", F::fec, V::fec, 0, "0"},             {"polarization", F::polarization, V::decimal, 0, "0"}};
constexpr AttributeRule new_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"},   {"onid", F::original_network_id, V::hex, 4, "0000"},
    {"frequency", F::frequency, V::frequency, 0, "0"},   {"inversion", F::inversion, V::decimal, 0, "2"},
    {"symbol_rate", F::symbol_rate, V::symbol_rate, 0, "0"}, {"fec_inner", F::fec, V::fec, 0, "0"},
    {"polarization", F::polarization, V::decimal, 0, "0"}};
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
constexpr AttributeRule api3_sat[] = {{"name", F::name, V::text, 0, ""},
                                      {"position", F::position, V::signed_decimal, 0, ""},
                                      {"diseqc", F::diseqc, V::signed_decimal, 0, "-1"},
                                      {"uncommited", F::uncommited, V::signed_decimal, 0, "-1"}};
constexpr AttributeRule api3_network[] = {{"name", F::name, V::text, 0, ""},
                                          {"position", F::position, V::signed_decimal, 0, ""}};
constexpr AttributeRule api3_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"}, {"on", F::original_network_id, V::hex, 4, "0000"},
    {"frq", F::frequency, V::frequency, 0, "0"},       {"inv", F::inversion, V::decimal, 0, "2"},
    {"sr", F::symbol_rate, V::symbol_rate, 0, "0"},    {"fec", F::fec, V::fec, 0, "9"},
    {"pol", F::polarization, V::decimal, 0, "0"}};
constexpr AttributeRule api2_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"}, {"on", F::original_network_id, V::hex, 4, "0000"},
    {"frq", F::frequency, V::frequency, 0, "0"},       {"inv", F::inversion, V::decimal, 0, "2"},
    {"sr", F::symbol_rate, V::symbol_rate, 0, "0"},    {"fec", F::fec, V::fec, 0, "0"},
    {"pol", F::polarization, V::decimal, 0, "0"}};
constexpr AttributeRule api4_transponder[] = {
    {"id", F::transport_stream_id, V::hex, 4, "0000"}, {"on", F::original_network_id, V::hex, 4, "0000"},
    {"frq", F::frequency, V::frequency, 0, "0"},       {"inv", F::inversion, V::decimal, 0, "2"},
    {"sr", F::symbol_rate, V::symbol_rate, 0, "0"},    {"fec", F::fec, V::fec, 0, "9"},
    {"pol", F::polarization, V::decimal, 0, "0"},      {"mod", F::modulation, V::decimal, 0, "0"},
    {"sys", F::system, V::decimal, 0, "0"}};
constexpr AttributeRule api2_service[] = {
    {"i", F::service_id, V::hex, 4, "0000"}, {"n", F::name, V::text, 0, ""},
    {"v", F::video_pid, V::hex, 4, ""},      {"a", F::audio_pid, V::hex, 4, ""},
    {"p", F::pcr_pid, V::hex, 4, ""},        {"pmt", F::pmt_pid, V::hex, 4, ""},
    {"tx", F::teletext_pid, V::hex, 4, ""},  {"t", F::service_type, V::hex, 1, "0"}};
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
constexpr AttributeRule api4_entry[] = {{"i", F::entry_service_id, V::hex, 4, "0000"},
                                        {"n", F::name, V::text, 0, ""},
                                        {"t", F::entry_transport_stream_id, V::hex, 4, "0000"},
                                        {"on", F::entry_original_network_id, V::hex, 4, "0000"},
                                        {"s", F::entry_position, V::signed_decimal, 0, "0"},
                                        {"frq", F::entry_frequency, V::decimal, 0, ""},
                                        {"l", F::entry_l, V::decimal, 0, ""}};

constexpr ElementRule none{};

constexpr GenerationTable tables[] = {
    {Generation::old_layout, "old layout", "", false, "services.xml", "bouquets.xml",
     {"sat", old_sat}, none, none, {"transponder", old_transponder}, {"channel", old_channel},
     {"Bouquet", layout_bouquet}, {"channel", old_entry}, old_fec_codes, 0, true},
    {Generation::new_layout, "new layout", "", false, "services.xml", "bouquets.xml",
     {"sat", new_sat}, none, none, {"transponder", new_transponder}, {"channel", new_channel},
     {"Bouquet", layout_bouquet}, {"channel", new_entry}, new_layout_fec_codes, 0, true},
    {Generation::api2, "api 2", "2", true, "services.xml", "ubouquets.xml",
     {"sat", api2_sat}, none, none, {"TS", api2_transponder}, {"S", api2_service},
     {"Bouquet", api2_bouquet}, {"S", api2_entry}, old_fec_codes, 0, false},
    {Generation::api3, "api 3", "3", true, "services.xml", "ubouquets.xml",
     {"sat", api3_sat}, {"terrestrial", api3_network}, {"cable", api3_network}, {"TS", api3_transponder},
     {"S", api3_service}, {"Bouquet", api2_bouquet}, {"S", api2_entry}, driver_fec_codes, fec_auto, false},
    {Generation::api4, "api 4", "4", true, "services.xml", "ubouquets.xml",
     {"sat", api3_sat}, {"terrestrial", api3_network}, {"cable", api3_network}, {"TS", api4_transponder},
     {"S", api3_service}, {"Bouquet", api4_bouquet}, {"S", api4_entry}, driver_fec_codes, fec_auto, false},
};

bool rules_hold(std::span<const AttributeRule> rules, Field field) {
    for (const AttributeRule& rule : rules)
        if (rule.field == field) return true;
    return false;
}

}  // namespace

const GenerationTable& generation_table(Generation generation) {
    for (const GenerationTable& table : tables)
        if (table.generation == generation) return table;
    return tables[0];
}

std::uint32_t fec_from_file(const GenerationTable& table, std::uint32_t code) {
    for (const CodePair& pair : table.fec_codes)
        if (pair.file == code) return pair.model;
    return fec_auto;
}

std::uint32_t fec_to_file(const GenerationTable& table, std::uint32_t fec) {
    if (fec == fec_auto) return table.fec_auto_code;
    for (const CodePair& pair : table.fec_codes)
        if (pair.model == fec) return pair.file;
    return table.fec_auto_code;
}

bool generation_holds(const GenerationTable& table, Field field) {
    for (const ElementRule* element : {&table.sat, &table.terrestrial, &table.cable, &table.transponder,
                                       &table.service, &table.bouquet, &table.entry})
        if (rules_hold(element->attributes, field)) return true;
    return false;
}

}  // namespace quorvel
