// M3U playlists of a receiver's own streams: written from the channel model for enigma2 or Neutrino, read back into it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "convert/opening.h"
#include "model/channel_model.h"
#include "model/counts.h"
#include "model/family_holds.h"

namespace quorvel {

// Whose web server the playlist's addresses name: it decides the address form and port.
enum class StreamFirmware : std::uint8_t { enigma2, neutrino };

// The port each firmware streams on unless its settings move it.
constexpr std::uint16_t default_stream_port(StreamFirmware firmware) {
    return firmware == StreamFirmware::enigma2 ? 8001 : 31339;
}

// "enigma2" or "neutrino", as the command line and the settings name them.
std::optional<StreamFirmware> stream_firmware_named(std::string_view name);
std::string_view stream_firmware_name(StreamFirmware firmware);

// The receiver as a player reaches it: a host name, an IPv4 address or a bracketed IPv6
// address (kept with its brackets, as an address writes it), and a port, 0 for the
// firmware's own.
struct StreamHost {
    std::string host;
    std::uint16_t port = 0;
};

// HOST[:PORT] as the user typed it. Empty, with the error box text in error, for anything
// else: blanks, a scheme, a path, a user name or password, a port outside 1-65535.
std::optional<StreamHost> parse_stream_host(std::string_view text, std::string& error);

struct M3uOptions {
    StreamHost host;
    StreamFirmware firmware = StreamFirmware::enigma2;
};

// Where the playlists go: each asked for by its name, once, before it is written; null
// when it cannot be made (the folder has then said why).
using PlaylistFolder = std::function<ByteSink*(std::string_view file_name)>;

// What a playlist holds of a list: every network kind; of a channel what its address and
// enigma2's reference name (ids, type, namespace, and for Neutrino's id the position and the
// frequency, polarization where enigma2 hashes it into the namespace) and its name; bouquets
// with streams, TV and radio bouquets as the source has them, a bouquet shown inside another
// in its place. No tuning values and no markers: a player tunes nothing, it asks the
// receiver for the channel.
inline constexpr FamilyHolds m3u_holds{
    .networks = all_networks,
    .fields = FieldSet{Field::position, Field::transport_stream_id, Field::original_network_id, Field::frequency,
                       Field::polarization, Field::name_space, Field::service_id, Field::service_type,
                       Field::entry_service_id, Field::entry_transport_stream_id, Field::entry_original_network_id,
                       Field::entry_position, Field::entry_frequency, Field::entry_service_type,
                       Field::entry_name_space, Field::name},
    .bouquets = BouquetFeatures{BouquetFeature::bouquets, BouquetFeature::tv_and_radio, BouquetFeature::streams,
                                BouquetFeature::nested},
    .keys_by_service_type = true,
};

// The file name of the bouquet numbered number (from 1): "NN-name.m3u", the name reduced to
// what every file system and code page takes.
std::string playlist_file_name(std::size_t number, std::string_view bouquet_name);

// One playlist per bouquet the list of bouquets names (NN-name.m3u, a bouquet shown inside
// it in its place) and all.m3u with every one of them in order; without bouquets, all.m3u
// alone with every channel, grouped by network. UTF-8, LF. Entries are taken as the route
// leaves them: the ids, type, namespace, position and frequency id of each channel's own
// transponder filled in. Streams keep their address; markers, and channels the firmware's
// address cannot name, are left out. False as soon as a file
// cannot be made or refuses a block.
bool write_m3u_playlists(const ChannelModel& model, const M3uOptions& options, const PlaylistFolder& folder);

// What playlists for the firmware hold and cannot name, counted: the playlists, the channels
// the firmware's address cannot name (for Neutrino, one whose satellite or frequency is not
// known), and for Neutrino the cable and terrestrial channels whose id rests on the position
// zapit gives the first network of its stock cables.xml or terrestrial.xml, where the
// source did not give the receiver's own (positions_from_source false: all but zapit lists).
void count_m3u_playlists(const ChannelModel& model, StreamFirmware firmware, bool positions_from_source,
                         ReceiverCounts& counts);

// A channel's address on the receiver: enigma2's service reference, or Neutrino's id=.
// The position is in tenths (West negative; zapit's placeholder numbers for cable and
// terrestrial), the frequency id zapit's (MHz; units of 100 kHz for cable).
struct StreamChannel {
    std::uint32_t service_type = 1;
    std::uint32_t service_id = 0;
    std::uint32_t transport_stream_id = 0;
    std::uint32_t original_network_id = 0;
    std::uint32_t name_space = 0;
    std::int32_t position = 0;
    std::uint32_t frequency_id = 0;
};
// "1:0:19:283D:3FB:1:C00000:0:0:0:" appended.
void append_enigma2_reference(std::string& to, const StreamChannel& channel);
// Neutrino's 64-bit channel id, as zapit makes it.
std::uint64_t neutrino_channel_id(const StreamChannel& channel);

// A playlist by its content: an #EXTM3U header, or a first line that is #EXTINF.
bool looks_like_m3u(std::string_view bytes);

// Reads a playlist into the model: every address of a receiver (either firmware's form,
// either port) as a channel with its ids and name, on a transponder and network its
// namespace gives (a Neutrino id alone gives no namespace: its entry keeps the ids and
// its position and frequency as one number, which names the same channel for Neutrino);
// every other address as a stream; bouquets by group-title in the order first seen, else
// one bouquet named after the file. False with the error box text.
bool read_m3u(std::string_view bytes, std::string_view file_name, ChannelModel& model, ReceiverCounts& counts,
              std::string& error);

// Whose addresses a playlist holds, by its first receiver address: an id= or Neutrino's
// port is Neutrino's; empty where it holds none.
std::optional<StreamFirmware> m3u_firmware(std::string_view bytes);

}  // namespace quorvel
