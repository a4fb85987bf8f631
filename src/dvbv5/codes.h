// dvbv5's keys and value names against the model's numbering (the Linux DVB enums), as data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "model/channel_model.h"

namespace quorvel {

// One value as a dvbv5 file names it and as the model holds it. Where two rows give one
// model value, the first is what the writer writes and the later one a spelling read alone.
struct Dvbv5Name {
    std::string_view name;
    std::uint32_t model;
};

// Code rates: the Linux numbering, with the DVB-S2X rates past 2/5.
inline constexpr Dvbv5Name dvbv5_code_rates[] = {
    {"NONE", 0},    {"1/2", 1},     {"2/3", 2},     {"3/4", 3},     {"4/5", 4},     {"5/6", 5},     {"6/7", 6},
    {"7/8", 7},     {"8/9", 8},     {"AUTO", 9},    {"3/5", 10},    {"9/10", 11},   {"2/5", 12},    {"1/3", 13},
    {"1/4", 14},    {"5/9", 15},    {"7/9", 16},    {"8/15", 17},   {"11/15", 18},  {"13/18", 19},  {"9/20", 20},
    {"11/20", 21},  {"23/36", 22},  {"25/36", 23},  {"13/45", 24},  {"26/45", 25},  {"28/45", 26},  {"32/45", 27},
    {"77/90", 28},  {"11/45", 29},  {"4/15", 30},   {"14/45", 31},  {"7/15", 32}};
inline constexpr Dvbv5Name dvbv5_modulations[] = {
    {"QPSK", 0},       {"QAM/16", 1},     {"QAM/32", 2},      {"QAM/64", 3},      {"QAM/128", 4},
    {"QAM/256", 5},    {"QAM/AUTO", 6},   {"VSB/8", 7},       {"VSB/16", 8},      {"PSK/8", 9},
    {"APSK/16", 10},   {"APSK/32", 11},   {"DQPSK", 12},      {"QAM/4_NR", 13},   {"QAM/1024", 14},
    {"QAM/4096", 15},  {"APSK/8_L", 16},  {"APSK/16_L", 17},  {"APSK/32_L", 18},  {"APSK/64", 19},
    {"APSK/64_L", 20}};
inline constexpr Dvbv5Name dvbv5_inversions[] = {{"OFF", 0}, {"ON", 1}, {"AUTO", 2}};
// The model keeps zapit's and enigma2's numbering: 0 H, 1 V, 2 L, 3 R.
inline constexpr Dvbv5Name dvbv5_polarizations[] = {{"HORIZONTAL", 0}, {"VERTICAL", 1}, {"LEFT", 2}, {"RIGHT", 3}};
inline constexpr Dvbv5Name dvbv5_pilots[] = {{"ON", 0}, {"OFF", 1}, {"AUTO", 2}};
inline constexpr Dvbv5Name dvbv5_rolloffs[] = {{"35", 0}, {"20", 1}, {"25", 2}, {"AUTO", 3},
                                               {"15", 4}, {"10", 5}, {"5", 6}};
inline constexpr Dvbv5Name dvbv5_transmission_modes[] = {{"2K", 0},  {"8K", 1},  {"AUTO", 2}, {"4K", 3}, {"1K", 4},
                                                         {"16K", 5}, {"32K", 6}, {"C1", 7},   {"C3780", 8}};
inline constexpr Dvbv5Name dvbv5_guard_intervals[] = {{"1/32", 0},   {"1/16", 1},   {"1/8", 2},    {"1/4", 3},
                                                      {"AUTO", 4},   {"1/128", 5},  {"19/128", 6}, {"19/256", 7},
                                                      {"PN420", 8},  {"PN595", 9},  {"PN945", 10}, {"1/64", 11}};
inline constexpr Dvbv5Name dvbv5_hierarchies[] = {{"NONE", 0}, {"1", 1}, {"2", 2}, {"4", 3}, {"AUTO", 4}};
// The scan tables name the PLS mode; dvbv5 itself reads it as a number, which is taken too.
inline constexpr Dvbv5Name dvbv5_pls_modes[] = {{"ROOT", 0}, {"GOLD", 1}, {"COMBO", 2}};

// A delivery system: the network kind it tunes and zapit's system number the model keeps,
// no_value where the model has none and the entry is left out.
struct Dvbv5System {
    std::string_view name;
    NetworkKind kind;
    std::uint32_t model;
    bool atsc = false;
};
inline constexpr Dvbv5System dvbv5_systems[] = {
    {"DVBS", NetworkKind::sat, system_dvb_s},
    {"DVBS2", NetworkKind::sat, system_dvb_s2},
    {"DVBC/ANNEX_A", NetworkKind::cable, system_dvb_c},
    {"DVBT", NetworkKind::terrestrial, system_dvb_t},
    {"DVBT2", NetworkKind::terrestrial, system_dvb_t2},
    {"DTMB", NetworkKind::terrestrial, 6},
    {"DSS", NetworkKind::sat, 7},
    {"TURBO", NetworkKind::sat, 8},
    {"ISDBS", NetworkKind::sat, 9},
    {"ISDBC", NetworkKind::cable, 10},
    {"ISDBT", NetworkKind::terrestrial, 11},
    // DVB-S2X tunes as DVB-S2: the drivers have no system of its own for it.
    {"DVBS2", NetworkKind::sat, 12},
    // How people write them on dvbv5's command line, and some scan tables with them.
    {"DVB-S", NetworkKind::sat, system_dvb_s},
    {"DVB-S2", NetworkKind::sat, system_dvb_s2},
    {"DVB-C", NetworkKind::cable, system_dvb_c},
    {"DVBC/ANNEX_AC", NetworkKind::cable, system_dvb_c},  // the drivers' older name of annex A
    {"DVB-T", NetworkKind::terrestrial, system_dvb_t},
    {"DVB-T2", NetworkKind::terrestrial, system_dvb_t2},
    // Systems no receiver family of the model has a number for.
    {"DVBC/ANNEX_B", NetworkKind::cable, no_value},
    {"DVBC/ANNEX_C", NetworkKind::cable, no_value},
    {"DVBC2", NetworkKind::cable, no_value},
    {"DVBH", NetworkKind::terrestrial, no_value},
    {"CMMB", NetworkKind::terrestrial, no_value},
    {"DAB", NetworkKind::terrestrial, no_value},
    {"UNDEFINED", NetworkKind::terrestrial, no_value},
    {"ATSC", NetworkKind::terrestrial, no_value, true},
    {"ATSCMH", NetworkKind::terrestrial, no_value, true},
};

// BANDWIDTH_HZ against the model's numbering (the drivers' old bandwidth enum); 0 is auto.
struct Dvbv5Bandwidth {
    std::uint32_t hertz;
    std::uint32_t model;
};
inline constexpr Dvbv5Bandwidth dvbv5_bandwidths[] = {{8000000, 0}, {7000000, 1},  {6000000, 2}, {0, 3},
                                                      {5000000, 4}, {10000000, 5}, {1712000, 6}};

// The keys the program reads and writes. Others (PID_xx, LNB, SAT_NUMBER, the ISDB-T
// layers ...) are passed over, as dvbv5 passes over keys it does not know.
enum class Dvbv5Key : std::uint8_t {
    service_id,
    network_id,
    transport_id,
    video_pid,
    audio_pid,
    vchannel,
    frequency,
    inversion,
    symbol_rate,
    inner_fec,
    modulation,
    bandwidth,
    code_rate_hp,
    code_rate_lp,
    guard_interval,
    transmission_mode,
    hierarchy,
    pilot,
    rolloff,
    polarization,
    stream_id,
    pls_code,
    pls_mode,
    delivery_system,
};
inline constexpr std::size_t dvbv5_key_count = static_cast<std::size_t>(Dvbv5Key::delivery_system) + 1;

// How a key's value is written and read.
enum class Dvbv5Format : std::uint8_t {
    decimal,
    pids,       // pids separated by blanks
    frequency,  // kHz for satellites, Hz for cable and terrestrial
    bandwidth,  // Hz, through dvbv5_bandwidths
    stream_id,
    named,      // a name of the row's table
    system,
};

struct Dvbv5KeyRule {
    std::string_view name;  // the first row of a key is how it is written
    Dvbv5Key key;
    Field field;
    Dvbv5Format format;
    std::span<const Dvbv5Name> names;
};

inline constexpr Dvbv5KeyRule dvbv5_key_rules[] = {
    {"SERVICE_ID", Dvbv5Key::service_id, Field::service_id, Dvbv5Format::decimal, {}},
    {"NETWORK_ID", Dvbv5Key::network_id, Field::original_network_id, Dvbv5Format::decimal, {}},
    {"TRANSPORT_ID", Dvbv5Key::transport_id, Field::transport_stream_id, Dvbv5Format::decimal, {}},
    {"VIDEO_PID", Dvbv5Key::video_pid, Field::video_pid, Dvbv5Format::pids, {}},
    {"AUDIO_PID", Dvbv5Key::audio_pid, Field::audio_pid, Dvbv5Format::pids, {}},
    {"VCHANNEL", Dvbv5Key::vchannel, Field::number, Dvbv5Format::decimal, {}},
    {"FREQUENCY", Dvbv5Key::frequency, Field::frequency, Dvbv5Format::frequency, {}},
    {"INVERSION", Dvbv5Key::inversion, Field::inversion, Dvbv5Format::named, dvbv5_inversions},
    {"SYMBOL_RATE", Dvbv5Key::symbol_rate, Field::symbol_rate, Dvbv5Format::decimal, {}},
    {"INNER_FEC", Dvbv5Key::inner_fec, Field::fec, Dvbv5Format::named, dvbv5_code_rates},
    {"MODULATION", Dvbv5Key::modulation, Field::modulation, Dvbv5Format::named, dvbv5_modulations},
    {"BANDWIDTH_HZ", Dvbv5Key::bandwidth, Field::bandwidth, Dvbv5Format::bandwidth, {}},
    {"CODE_RATE_HP", Dvbv5Key::code_rate_hp, Field::code_rate_hp, Dvbv5Format::named, dvbv5_code_rates},
    {"CODE_RATE_LP", Dvbv5Key::code_rate_lp, Field::code_rate_lp, Dvbv5Format::named, dvbv5_code_rates},
    {"GUARD_INTERVAL", Dvbv5Key::guard_interval, Field::guard_interval, Dvbv5Format::named, dvbv5_guard_intervals},
    {"TRANSMISSION_MODE", Dvbv5Key::transmission_mode, Field::transmission_mode, Dvbv5Format::named,
     dvbv5_transmission_modes},
    {"HIERARCHY", Dvbv5Key::hierarchy, Field::hierarchy, Dvbv5Format::named, dvbv5_hierarchies},
    {"PILOT", Dvbv5Key::pilot, Field::pilot, Dvbv5Format::named, dvbv5_pilots},
    {"ROLLOFF", Dvbv5Key::rolloff, Field::rolloff, Dvbv5Format::named, dvbv5_rolloffs},
    {"POLARIZATION", Dvbv5Key::polarization, Field::polarization, Dvbv5Format::named, dvbv5_polarizations},
    {"STREAM_ID", Dvbv5Key::stream_id, Field::stream_id, Dvbv5Format::stream_id, {}},
    // dvbv5 reads these two with a space; the scan tables write them with an underscore.
    {"PLS CODE", Dvbv5Key::pls_code, Field::pls_code, Dvbv5Format::decimal, {}},
    {"PLS MODE", Dvbv5Key::pls_mode, Field::pls_mode, Dvbv5Format::named, dvbv5_pls_modes},
    {"PLS_CODE", Dvbv5Key::pls_code, Field::pls_code, Dvbv5Format::decimal, {}},
    {"PLS_MODE", Dvbv5Key::pls_mode, Field::pls_mode, Dvbv5Format::named, dvbv5_pls_modes},
    {"DELIVERY_SYSTEM", Dvbv5Key::delivery_system, Field::system, Dvbv5Format::system, {}},
};

// The delivery properties of each kind of system, in the order dvbv5 writes them, before
// DELIVERY_SYSTEM; a key outside its system's list is passed over on reading.
inline constexpr Dvbv5Key dvbv5_dvbs_keys[] = {Dvbv5Key::frequency, Dvbv5Key::inversion, Dvbv5Key::symbol_rate,
                                               Dvbv5Key::inner_fec, Dvbv5Key::polarization};
inline constexpr Dvbv5Key dvbv5_dvbs2_keys[] = {
    Dvbv5Key::frequency, Dvbv5Key::inversion, Dvbv5Key::symbol_rate, Dvbv5Key::inner_fec, Dvbv5Key::modulation,
    Dvbv5Key::pilot,     Dvbv5Key::rolloff,   Dvbv5Key::polarization, Dvbv5Key::stream_id, Dvbv5Key::pls_code,
    Dvbv5Key::pls_mode};
inline constexpr Dvbv5Key dvbv5_cable_keys[] = {Dvbv5Key::frequency, Dvbv5Key::modulation, Dvbv5Key::inversion,
                                                Dvbv5Key::symbol_rate, Dvbv5Key::inner_fec};
inline constexpr Dvbv5Key dvbv5_dvbt_keys[] = {Dvbv5Key::frequency,      Dvbv5Key::modulation,
                                               Dvbv5Key::bandwidth,      Dvbv5Key::inversion,
                                               Dvbv5Key::code_rate_hp,   Dvbv5Key::code_rate_lp,
                                               Dvbv5Key::guard_interval, Dvbv5Key::transmission_mode,
                                               Dvbv5Key::hierarchy};
inline constexpr Dvbv5Key dvbv5_dvbt2_keys[] = {Dvbv5Key::frequency,      Dvbv5Key::modulation,
                                                Dvbv5Key::bandwidth,      Dvbv5Key::inversion,
                                                Dvbv5Key::code_rate_hp,   Dvbv5Key::code_rate_lp,
                                                Dvbv5Key::guard_interval, Dvbv5Key::transmission_mode,
                                                Dvbv5Key::hierarchy,      Dvbv5Key::stream_id};

// The delivery properties of a system of the model (zapit's number; no_value for a
// transponder that names none, by its kind).
std::span<const Dvbv5Key> dvbv5_system_keys(NetworkKind kind, std::uint32_t system);

// The rule a key's name (any case) stands for, or null for a key the program passes over.
const Dvbv5KeyRule* dvbv5_key_rule(std::string_view name);
// The rule a key is written with.
const Dvbv5KeyRule& dvbv5_written_rule(Dvbv5Key key);

// The model's value for a name (any case), or none.
std::optional<std::uint32_t> dvbv5_value(std::span<const Dvbv5Name> names, std::string_view name);
// The name a model value is written with; empty where dvbv5 has none.
std::string_view dvbv5_name(std::span<const Dvbv5Name> names, std::uint32_t model);

// The delivery system a name (any case) stands for, or null.
const Dvbv5System* dvbv5_system(std::string_view name);
// The name a transponder's system is written with: by its number, else by its kind (and,
// for a satellite, DVB-S2 where its modulation is one DVB-S cannot have). Empty where
// dvbv5 has none.
std::string_view dvbv5_system_name(NetworkKind kind, std::uint32_t system, std::uint32_t modulation);

}  // namespace quorvel
