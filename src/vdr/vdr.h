// VDR's channels.conf: recognised by content, read into the channel model and written from it.
#pragma once

#include <iterator>
#include <string>
#include <string_view>

#include "convert/opening.h"
#include "model/channel_model.h"
#include "model/counts.h"
#include "model/family_holds.h"
#include "platform/file.h"

namespace quorvel {

// Whether the bytes are a channels.conf: its first lines (up to a dozen that are not empty)
// are groups (":Name") or channel lines of at least VDR's old nine fields, with a number for
// the frequency and a source, and one of them at least is a channel.
bool looks_like_vdr(std::string_view bytes);

// Reads a channels.conf as VDR loads it into the model: one network per satellite position
// ("19.2E"), one for cable and one for terrestrial; a transponder per source, frequency,
// polarisation, tsid and onid, with the values of its first channel; groups as bouquets in
// file order, the channels before the first group in a bouquet named after the file; each
// channel's number as VDR numbers it. Text that is not UTF-8 is read as ISO-8859-1. A
// channel of a source VDR does not know, and one of ATSC, is left out and counted; a
// parameter string VDR reads only up to a letter or value it does not know keeps what comes
// before, the rest at VDR's defaults, and is counted. False with the error box text naming
// the file and the line for a line VDR itself refuses (fewer than nine fields, an empty name,
// a number field that is no number). With the file's mapping given, the pages read are let go.
bool read_vdr(std::string_view bytes, std::string_view file_name, ChannelModel& model, ReceiverCounts& counts,
              std::string& error, const FileView* view = nullptr);

// The model as a channels.conf (UTF-8, LF line ends) handed to out in blocks: each bouquet a
// group with its channels in order, each channel once, where it is first named; the channels
// no bouquet names after them, in a group of their own where there were groups. The values
// VDR cannot say are left out, uncounted: the route counts them from vdr_holds. False as soon
// as out refuses a block.
bool write_vdr(const ChannelModel& model, ByteSink& out);

// The group the channels no bouquet names are written in.
inline constexpr std::string_view vdr_rest_group = "Other channels";

// What a channels.conf holds of the model.
inline constexpr CodeSet vdr_codes[] = {
    // DVB-S, DVB-S2, DVB-C, DVB-T, DVB-T2.
    {Field::system, codes({0, 1, 2, 4, 5})},
    {Field::fec, codes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
    {Field::code_rate_hp, codes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
    {Field::code_rate_lp, codes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
    // Auto is no value VDR writes, and where it is not given VDR reads QPSK and 8 MHz.
    {Field::modulation, codes({0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12})},
    {Field::bandwidth, codes({0, 1, 2, 4, 5, 6})},
    {Field::transmission_mode, codes({0, 1, 2, 3, 4, 5, 6})},
    {Field::guard_interval, codes({0, 1, 2, 3, 4, 5, 6, 7})},
    {Field::hierarchy, codes({0, 1, 2, 3, 4})},
    {Field::inversion, codes({0, 1, 2})},
    {Field::rolloff, codes({0, 1, 2, 3})},
    {Field::pilot, codes({0, 1, 2})},
    {Field::polarization, codes({0, 1, 2, 3})},
    // MPEG-2, H.264, HEVC, CAVS.
    {Field::video_type, codes({0, 1, 6, 16})},
};
inline constexpr FamilyHolds vdr_holds{
    .networks = all_networks,
    .fields = {Field::position, Field::transport_stream_id, Field::original_network_id, Field::frequency,
               Field::inversion, Field::symbol_rate, Field::fec, Field::polarization, Field::modulation,
               Field::system, Field::bandwidth, Field::code_rate_hp, Field::code_rate_lp,
               Field::transmission_mode, Field::guard_interval, Field::hierarchy, Field::stream_id,
               Field::rolloff, Field::pilot, Field::service_id, Field::service_type, Field::video_pid,
               Field::audio_pid, Field::pcr_pid, Field::teletext_pid, Field::video_type, Field::number,
               Field::ac3_pid, Field::provider, Field::radio_id, Field::name},
    .codes = vdr_codes,
    .code_count = std::size(vdr_codes),
    .bouquets = {BouquetFeature::bouquets},
};

}  // namespace quorvel
