// The cross-walk between enigma2's value tables and the drivers' numbering the model keeps.
#include "enigma2/codes.h"

#include <iterator>

namespace quorvel {

namespace {

// enigma2: 0 auto, 1 1/2, 2 2/3, 3 3/4, 4 5/6, 5 7/8, 6 8/9, 7 3/5, 8 4/5, 9 9/10, 10 6/7, 15 none.
// Drivers: 0 none, 1 1/2, 2 2/3, 3 3/4, 4 4/5, 5 5/6, 6 6/7, 7 7/8, 8 8/9, 9 auto, 10 3/5, 11 9/10, 12 2/5.
constexpr Enigma2Code fec[] = {{0, 9}, {1, 1}, {2, 2}, {3, 3},  {4, 5},   {5, 7},
                               {6, 8}, {7, 10}, {8, 4}, {9, 11}, {10, 6}, {15, 0}};
// enigma2 numbers terrestrial code rates its own way: 0 1/2, 1 2/3, 2 3/4, 3 5/6, 4 7/8,
// 5 auto, 6 6/7, 7 8/9, 8 3/5, 9 4/5.
constexpr Enigma2Code terrestrial_fec[] = {{0, 1}, {1, 2}, {2, 3},  {3, 5}, {4, 7},
                                           {5, 9}, {6, 6}, {7, 8}, {8, 10}, {9, 4}};
// enigma2: 0 auto, 1 QPSK, 2 8PSK, 3 QAM16, 4 16APSK, 5 32APSK; drivers: QPSK 0, QAM16 1,
// QAM_AUTO 6, 8PSK 9, 16APSK 10, 32APSK 11.
constexpr Enigma2Code sat_modulation[] = {{0, 6}, {1, 0}, {2, 9}, {3, 1}, {4, 10}, {5, 11}};
// enigma2: 0 auto, 1 QAM16 ... 5 QAM256; the drivers agree but for auto.
constexpr Enigma2Code cable_modulation[] = {{0, 6}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
// enigma2: 0 QPSK, 1 QAM16, 2 QAM64, 3 auto, 4 QAM256; drivers: QPSK 0, QAM16 1, QAM64 3, QAM256 5, auto 6.
constexpr Enigma2Code terrestrial_modulation[] = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, 5}};
// enigma2: 0 8 MHz, 1 7, 2 6, 3 auto, 4 5, 5 1.712, 6 10; the drivers swap the last two.
constexpr Enigma2Code bandwidth[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 6}, {6, 5}};
// zapit numbers delivery systems across all kinds: 0 DVB-S, 1 DVB-S2, 2 DVB-C, 4 DVB-T, 5 DVB-T2.
// DVB-S2X (12) is written to enigma2 as DVB-S2, its nearest.
constexpr Enigma2Code sat_system[] = {{0, 0}, {1, 1}, {1, 12}};
constexpr Enigma2Code cable_system[] = {{0, 2}};
constexpr Enigma2Code terrestrial_system[] = {{0, 4}, {1, 5}};
// enigma2: 0 0.35, 1 0.25, 2 0.20, 3 auto; drivers: 0 0.35, 1 0.20, 2 0.25, 3 auto.
constexpr Enigma2Code rolloff[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}};
// enigma2: 0 off, 1 on, 2 unknown; drivers: 0 on, 1 off, 2 auto.
constexpr Enigma2Code pilot[] = {{0, 1}, {1, 0}, {2, 2}};
// enigma2: 0 MPEG2, 1 H.264, 7 HEVC, 16 CAVS; zapit: 0 MPEG2, 1 H.264, 6 HEVC, 16 CAVS.
// enigma2's 6 is MPEG1, which zapit cannot name.
constexpr Enigma2Code video_type[] = {{0, 0}, {1, 1}, {7, 6}, {16, 16}};
// Terrestrial modes agree with the drivers as far as enigma2 goes; the drivers' DTMB values
// beyond it (transmission mode C1, C3780; guard PN420, PN595, PN945) have no code.
constexpr Enigma2Code transmission_mode[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
constexpr Enigma2Code guard_interval[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}};
constexpr Enigma2Code hierarchy[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};

struct TableSpan {
    Enigma2Table table;
    std::span<const Enigma2Code> codes;
};
constexpr TableSpan tables[] = {
    {Enigma2Table::fec, fec},
    {Enigma2Table::terrestrial_fec, terrestrial_fec},
    {Enigma2Table::sat_modulation, sat_modulation},
    {Enigma2Table::cable_modulation, cable_modulation},
    {Enigma2Table::terrestrial_modulation, terrestrial_modulation},
    {Enigma2Table::bandwidth, bandwidth},
    {Enigma2Table::sat_system, sat_system},
    {Enigma2Table::cable_system, cable_system},
    {Enigma2Table::terrestrial_system, terrestrial_system},
    {Enigma2Table::rolloff, rolloff},
    {Enigma2Table::pilot, pilot},
    {Enigma2Table::video_type, video_type},
    {Enigma2Table::transmission_mode, transmission_mode},
    {Enigma2Table::guard_interval, guard_interval},
    {Enigma2Table::hierarchy, hierarchy},
};

}  // namespace

std::span<const Enigma2Code> enigma2_table(Enigma2Table table) {
    for (const TableSpan& entry : tables)
        if (entry.table == table) return entry.codes;
    return {};
}

std::optional<std::uint32_t> model_code(Enigma2Table table, std::uint32_t enigma2) {
    for (const Enigma2Code& code : enigma2_table(table))
        if (code.enigma2 == enigma2) return code.model;
    return std::nullopt;
}

std::optional<std::uint32_t> enigma2_code(Enigma2Table table, std::uint32_t model) {
    for (const Enigma2Code& code : enigma2_table(table))
        if (code.model == model) return code.enigma2;
    return std::nullopt;
}

}  // namespace quorvel
