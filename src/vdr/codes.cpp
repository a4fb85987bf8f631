// The cross-walk between VDR's parameter values and the drivers' numbering the model keeps.
#include "vdr/codes.h"

#include <iterator>

namespace quorvel {

namespace {

// Drivers: 8 MHz 0, 7 1, 6 2, auto 3, 5 4, 10 5, 1.712 6.
constexpr VdrCode bandwidth[] = {{5, 4}, {6, 2}, {7, 1}, {8, 0}, {10, 5}, {1712, 6}, {vdr_auto, 3}};
// Drivers: none 0, 1/2 1, 2/3 2, 3/4 3, 4/5 4, 5/6 5, 6/7 6, 7/8 7, 8/9 8, auto 9, 3/5 10, 9/10 11.
constexpr VdrCode code_rate[] = {{0, 0},  {12, 1}, {23, 2}, {34, 3}, {35, 10},  {45, 4},
                                 {56, 5}, {67, 6}, {78, 7}, {89, 8}, {910, 11}, {vdr_auto, 9}};
// Drivers: 1/32 0, 1/16 1, 1/8 2, 1/4 3, auto 4, 1/128 5, 19/128 6, 19/256 7.
constexpr VdrCode guard[] = {{4, 3}, {8, 2}, {16, 1}, {32, 0}, {128, 5}, {19128, 6}, {19256, 7}, {vdr_auto, 4}};
constexpr VdrCode inversion[] = {{0, 0}, {1, 1}, {vdr_auto, 2}};
// Drivers: QPSK 0, QAM16 1, QAM32 2, QAM64 3, QAM128 4, QAM256 5, auto 6, VSB8 7, VSB16 8,
// 8PSK 9, 16APSK 10, 32APSK 11, DQPSK 12.
constexpr VdrCode modulation[] = {{2, 0},   {5, 9},   {6, 10},  {7, 11},  {16, 1}, {32, 2},
                                  {64, 3},  {128, 4}, {256, 5}, {10, 7},  {11, 8}, {12, 12},
                                  {vdr_auto, 6}};
// VDR: 0 off, 1 on; drivers: 0 on, 1 off, 2 auto.
constexpr VdrCode pilot[] = {{0, 1}, {1, 0}, {vdr_auto, 2}};
// VDR says auto with 0; drivers: 0 0.35, 1 0.20, 2 0.25, 3 auto.
constexpr VdrCode rolloff[] = {{0, 3}, {20, 1}, {25, 2}, {35, 0}, {vdr_auto, 3}};
// Drivers: 2K 0, 8K 1, auto 2, 4K 3, 1K 4, 16K 5, 32K 6.
constexpr VdrCode transmission[] = {{1, 4}, {2, 0}, {4, 3}, {8, 1}, {16, 5}, {32, 6}, {vdr_auto, 2}};
// Drivers: none 0, 1 1, 2 2, 4 3, auto 4.
constexpr VdrCode hierarchy[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {vdr_auto, 4}};
// The second generation of a satellite is DVB-S2; DVB-S2X (12) is written as DVB-S2, its nearest.
constexpr VdrCode sat_systems[] = {{0, system_dvb_s}, {1, system_dvb_s2}, {1, 12}};
constexpr VdrCode terrestrial_systems[] = {{0, system_dvb_t}, {1, system_dvb_t2}};
// VDR keeps the stream type of the PMT: 2 MPEG-2, 27 H.264, 36 HEVC, 66 CAVS. MPEG-1 (1)
// has no video type in the model.
constexpr VdrCode video_types[] = {{2, 0}, {27, 1}, {36, 6}, {66, 16}};

constexpr std::uint8_t terrestrial = vdr_dvb_t | vdr_dvb_t2;
constexpr std::uint8_t second = vdr_dvb_s2 | vdr_dvb_t2;

// The system key holds its codes by kind, outside this table's one list: vdr_sat_systems and
// vdr_terrestrial_systems.
constexpr VdrKey keys[] = {
    {'B', Field::bandwidth, bandwidth, terrestrial},
    {'C', Field::fec, code_rate, vdr_dvb_s | vdr_dvb_s2 | vdr_dvb_c | terrestrial},
    {'D', Field::code_rate_lp, code_rate, terrestrial},
    {'G', Field::guard_interval, guard, terrestrial},
    {'I', Field::inversion, inversion, vdr_dvb_s | vdr_dvb_s2 | vdr_dvb_c | terrestrial},
    {'M', Field::modulation, modulation, vdr_dvb_s | vdr_dvb_s2 | vdr_dvb_c | terrestrial},
    {'N', Field::pilot, pilot, vdr_dvb_s2},
    {'O', Field::rolloff, rolloff, vdr_dvb_s2},
    {'P', Field::stream_id, {}, second},
    {'Q', std::nullopt, {}, vdr_dvb_t2},
    {'S', Field::system, sat_systems, vdr_dvb_s | vdr_dvb_s2 | terrestrial},
    {'T', Field::transmission_mode, transmission, terrestrial},
    {'X', std::nullopt, {}, vdr_dvb_t2},
    {'Y', Field::hierarchy, hierarchy, terrestrial},
};

}  // namespace

std::span<const VdrKey> vdr_keys() { return keys; }

const VdrKey* vdr_key(char letter) {
    for (const VdrKey& key : keys)
        if (key.letter == letter) return &key;
    return nullptr;
}

std::optional<Field> vdr_field(const VdrKey& key, NetworkKind kind) {
    if (key.letter == 'C' && kind == NetworkKind::terrestrial) return Field::code_rate_hp;
    return key.field;
}

std::optional<std::uint32_t> vdr_to_model(const VdrKey& key, std::int64_t vdr) {
    if (key.codes.empty()) {
        if (vdr < 0 || vdr >= no_value) return std::nullopt;
        return static_cast<std::uint32_t>(vdr);
    }
    for (const VdrCode& code : key.codes)
        if (code.vdr == vdr) return code.model;
    return std::nullopt;
}

std::optional<std::int32_t> model_to_vdr(const VdrKey& key, std::uint32_t model) {
    if (model == no_value) return std::nullopt;
    if (key.codes.empty()) return static_cast<std::int32_t>(model & 0x7FFFFFFF);
    for (const VdrCode& code : key.codes)
        if (code.model == model) return code.vdr == vdr_auto ? std::nullopt : std::optional<std::int32_t>(code.vdr);
    return std::nullopt;
}

std::span<const VdrCode> vdr_sat_systems() { return sat_systems; }
std::span<const VdrCode> vdr_terrestrial_systems() { return terrestrial_systems; }
std::span<const VdrCode> vdr_video_types() { return video_types; }

}  // namespace quorvel
