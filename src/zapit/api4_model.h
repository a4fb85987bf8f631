// What an api 4 channel list holds, in the receiver's units, before it is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The receiver's code for "the tuner finds the code rate itself".
inline constexpr unsigned fec_auto = 9;

struct Api4Service {
    unsigned service_id = 0;
    std::string name;  // UTF-8
    unsigned service_type = 0;
};

struct Api4Transponder {
    unsigned transport_stream_id = 0;
    unsigned original_network_id = 0;
    std::uint32_t frequency_khz = 0;
    std::uint32_t symbol_rate = 0;  // symbols per second
    unsigned fec = fec_auto;
    unsigned polarization = 0;
    unsigned modulation = 0;
    unsigned system = 0;
    std::vector<Api4Service> services;
};

struct Api4Sat {
    std::string name;  // UTF-8
    std::vector<Api4Transponder> transponders;
};

struct Api4BouquetEntry {
    unsigned service_id = 0;
    std::string name;  // as the bouquets file names the channel
    unsigned transport_stream_id = 0;
    unsigned original_network_id = 0;
    // Zero when no services channel matched: the entry is written without a frequency.
    unsigned frequency_mhz = 0;
    bool matched = false;
};

struct Api4Bouquet {
    std::string name;
    std::string hidden = "0";
    std::string locked = "0";
    std::vector<Api4BouquetEntry> entries;
};

struct Api4ChannelList {
    int position = 0;  // tenths of a degree, East positive
    std::vector<Api4Sat> sats;
    std::vector<Api4Bouquet> bouquets;
};

// services.xml and ubouquets.xml as the receiver reads them: UTF-8, tab-indented, CR LF.
std::string write_api4_services(const Api4ChannelList& list);
std::string write_api4_bouquets(const Api4ChannelList& list);

// A name's text: control codes and the in-name markers of broadcast names carry none, so
// they are left out. Every name is kept this way, so lookups compare what is written.
std::string api4_name(std::string_view utf8);

// A name as UTF-8 attribute text: markup escaped, what api4_name leaves out left out.
void append_api4_text(std::string& out, std::string_view utf8);

}  // namespace quorvel
