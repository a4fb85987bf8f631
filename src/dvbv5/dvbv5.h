// dvbv5 channel files (dvb_channel.conf, the scan tables): read into the channel model and written from it.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "convert/opening.h"
#include "dvbv5/codes.h"
#include "model/channel_model.h"
#include "model/counts.h"
#include "model/family_holds.h"

namespace quorvel {

// Whether the bytes are a dvbv5 channel file: the first line that is no comment is an
// entry's [name], and the line after it a key dvbv5 knows.
bool looks_like_dvbv5(std::string_view bytes);

// Reads a dvbv5 channel file into the model: one network per kind (satellite, cable,
// terrestrial) in the order the file first names them, the satellite's without a position
// (the file has none: see position_in_file_name); the entries' transponders, each once
// however many channels name it, in the model's numbering; a channel for each entry with a
// SERVICE_ID, an entry without one giving its transponder alone (as the scan tables do).
// What the model cannot hold is counted. False with the error box text, naming the file and
// the line, for a value dvbv5 does not know, a number that is none, a line that is neither
// an entry's name nor KEY = VALUE, or an entry without its delivery system or frequency.
bool read_dvbv5(std::string_view bytes, std::string_view file_name, ChannelModel& model, ReceiverCounts& counts,
                std::string& error);

// The orbital position a file's name gives, as the scan tables name theirs
// ("Astra-19.2E", "dvb-s/Thor-1.0W"), in tenths, West negative; none where it gives none.
std::optional<int> position_in_file_name(std::string_view name);

// The model as a dvbv5 channel file, LF line ends, handed to out in blocks: an entry for
// each channel with its transponder's delivery properties in dvbv5's order, and a nameless
// entry for each transponder that carries no channel. Writes what the model holds and the
// file can say; what it leaves out is not counted here. False as soon as out refuses a block.
bool write_dvbv5(const ChannelModel& model, ByteSink& out);

// The file name the route writes.
inline constexpr std::string_view dvbv5_file_name = "dvb_channel.conf";

// What a dvbv5 file holds, for the route's fitting step.
namespace dvbv5_detail {

constexpr std::uint64_t mask_of(std::span<const Dvbv5Name> names) {
    std::uint64_t bits = 0;
    for (const Dvbv5Name& row : names) bits |= std::uint64_t{1} << row.model;
    return bits;
}
constexpr std::uint64_t system_mask() {
    std::uint64_t bits = 0;
    for (const Dvbv5System& row : dvbv5_systems)
        if (row.model != no_value && row.model != 12) bits |= std::uint64_t{1} << row.model;
    return bits;
}
constexpr std::uint64_t bandwidth_mask() {
    std::uint64_t bits = 0;
    for (const Dvbv5Bandwidth& row : dvbv5_bandwidths) bits |= std::uint64_t{1} << row.model;
    return bits;
}

}  // namespace dvbv5_detail

inline constexpr CodeSet dvbv5_codes[] = {
    {Field::fec, dvbv5_detail::mask_of(dvbv5_code_rates)},
    {Field::code_rate_hp, dvbv5_detail::mask_of(dvbv5_code_rates)},
    {Field::code_rate_lp, dvbv5_detail::mask_of(dvbv5_code_rates)},
    {Field::modulation, dvbv5_detail::mask_of(dvbv5_modulations)},
    {Field::inversion, dvbv5_detail::mask_of(dvbv5_inversions)},
    {Field::polarization, dvbv5_detail::mask_of(dvbv5_polarizations)},
    {Field::pilot, dvbv5_detail::mask_of(dvbv5_pilots)},
    {Field::rolloff, dvbv5_detail::mask_of(dvbv5_rolloffs)},
    {Field::transmission_mode, dvbv5_detail::mask_of(dvbv5_transmission_modes)},
    {Field::guard_interval, dvbv5_detail::mask_of(dvbv5_guard_intervals)},
    {Field::hierarchy, dvbv5_detail::mask_of(dvbv5_hierarchies)},
    {Field::pls_mode, dvbv5_detail::mask_of(dvbv5_pls_modes)},
    {Field::bandwidth, dvbv5_detail::bandwidth_mask()},
    {Field::system, dvbv5_detail::system_mask()},
};
// DVB-S2X is written as DVB-S2, which is how the drivers tune it.
inline constexpr FoldedValue dvbv5_folded[] = {{Field::system, 12, system_dvb_s2}};

// No bouquets, no satellite positions or names, no service types (a channel is TV where it
// has a video pid), and of the pids the video and the audio pid alone.
inline constexpr FamilyHolds dvbv5_holds{
    .networks = all_networks,
    .fields = {Field::transport_stream_id, Field::original_network_id, Field::frequency, Field::inversion,
               Field::symbol_rate, Field::fec, Field::polarization, Field::modulation, Field::system,
               Field::bandwidth, Field::code_rate_hp, Field::code_rate_lp, Field::transmission_mode,
               Field::guard_interval, Field::hierarchy, Field::stream_id, Field::pls_code, Field::pls_mode,
               Field::rolloff, Field::pilot, Field::service_id, Field::video_pid, Field::audio_pid, Field::number,
               Field::name},
    .codes = dvbv5_codes,
    .code_count = std::size(dvbv5_codes),
    .folded = dvbv5_folded,
    .folded_count = std::size(dvbv5_folded),
    .bouquets = {},
};

}  // namespace quorvel
