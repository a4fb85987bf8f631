// Lookups in dvbv5's key and value tables, both ways.
#include "dvbv5/codes.h"

namespace quorvel {

namespace {

// ASCII only: bytes outside a to z, non-ASCII ones included, pass unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// dvbv5 takes keys and values in any case; the tables hold them in capitals.
bool same_upper(std::string_view text, std::string_view capitals) {
    // Lengths are compared first, so a prefix never matches: "dvbs" against "DVBS2" fails here.
    if (text.size() != capitals.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (upper(text[i]) != capitals[i]) return false;
    return true;
}

}  // namespace

std::span<const Dvbv5Key> dvbv5_system_keys(NetworkKind kind, std::uint32_t system) {
    switch (kind) {
    case NetworkKind::sat:
        // System 12 tunes as DVB-S2 in dvbv5_systems, so it takes the DVB-S2 keys. Any other
        // number, no_value included, gets the DVB-S list.
        return system == system_dvb_s2 || system == 12 ? std::span<const Dvbv5Key>(dvbv5_dvbs2_keys)
                                                       : std::span<const Dvbv5Key>(dvbv5_dvbs_keys);
    case NetworkKind::cable:
        return dvbv5_cable_keys;
    case NetworkKind::terrestrial:
        return system == system_dvb_t2 ? std::span<const Dvbv5Key>(dvbv5_dvbt2_keys)
                                       : std::span<const Dvbv5Key>(dvbv5_dvbt_keys);
    }
    // Reached only for a kind outside the enum's three values; the empty span passes over every
    // key.
    return {};
}

const Dvbv5KeyRule* dvbv5_key_rule(std::string_view name) {
    for (const Dvbv5KeyRule& rule : dvbv5_key_rules)
        if (same_upper(name, rule.name)) return &rule;
    return nullptr;
}

// Rows are scanned in table order, so a key's first row wins: pls_code is written as "PLS CODE",
// with the space.
const Dvbv5KeyRule& dvbv5_written_rule(Dvbv5Key key) {
    for (const Dvbv5KeyRule& rule : dvbv5_key_rules)
        if (rule.key == key) return rule;
    return dvbv5_key_rules[0];  // every key has a row
}

std::optional<std::uint32_t> dvbv5_value(std::span<const Dvbv5Name> names, std::string_view name) {
    for (const Dvbv5Name& row : names)
        if (same_upper(name, row.name)) return row.model;
    return std::nullopt;
}

// The first row holding the value wins, so a later alternative spelling is never written.
std::string_view dvbv5_name(std::span<const Dvbv5Name> names, std::uint32_t model) {
    for (const Dvbv5Name& row : names)
        if (row.model == model) return row.name;
    return {};
}

// The first match wins: "DVBS2" finds the system_dvb_s2 row before the row for 12.
const Dvbv5System* dvbv5_system(std::string_view name) {
    for (const Dvbv5System& system : dvbv5_systems)
        if (same_upper(name, system.name)) return &system;
    return nullptr;
}

std::string_view dvbv5_system_name(NetworkKind kind, std::uint32_t system, std::uint32_t modulation) {
    // A given number must match both number and kind. A number with no row of that kind gives
    // empty and does not fall back to the kind.
    if (system != no_value) {
        for (const Dvbv5System& row : dvbv5_systems)
            if (row.model == system && row.kind == kind) return row.name;
        return {};
    }
    switch (kind) {
    case NetworkKind::sat: {
        // QPSK, or left to the tuner, is DVB-S; 8PSK and the APSKs exist only in DVB-S2.
        const bool s2 = modulation != no_value && modulation != 0 && modulation != 6;
        return s2 ? "DVBS2" : "DVBS";
    }
    case NetworkKind::cable:
        return "DVBC/ANNEX_A";
    case NetworkKind::terrestrial:
        return "DVBT";
    }
    return {};
}

}  // namespace quorvel
