// Reads the zapit files of early receivers and the receiver's satellites.xml with a real XML parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zapit/api4_model.h"

namespace quorvel {

enum class XmlKind { services, bouquets, satellites, unknown };

struct LegacyBouquetChannel {
    unsigned service_id = 0;
    std::optional<unsigned> transport_stream_id;  // new layout only, unless still a placeholder
    std::optional<unsigned> original_network_id;
    std::string name;  // UTF-8
};

struct LegacyBouquet {
    std::string name;
    std::string hidden = "0";
    std::string locked = "0";
    std::vector<LegacyBouquetChannel> channels;
};

// One transponder of the receiver's satellites.xml, in the units of api 4.
struct KnownTransponder {
    int position = 0;
    std::uint32_t frequency_khz = 0;
    unsigned polarization = 0;
    std::optional<unsigned> fec;
    unsigned system = 0;
    unsigned modulation = 0;
};

struct LegacyXml {
    XmlKind kind = XmlKind::unknown;
    // services: transponders in api 4 units, fec already mapped from the file's layout.
    std::vector<Api4Sat> sats;
    std::vector<LegacyBouquet> bouquets;
    std::vector<KnownTransponder> transponders;  // satellites
};

// Parses a document held in memory (never touching the network or loading a DTD) and
// reads what its kind holds. On failure gives false and, in error, a message naming the
// file (file_name) with the line, and the column where the parser reports one.
bool read_legacy_xml(std::string_view bytes, std::string_view file_name, LegacyXml& out, std::string& error);

// The units the zapit layouts leave open: a frequency below 20000 is MHz, a symbol rate
// below 50000 is kS/s; both become the receiver's kHz and symbols per second.
std::uint32_t frequency_in_khz(std::uint32_t value);
std::uint32_t symbol_rate_in_symbols(std::uint32_t value);

// fec_inner of a zapit layout as the receiver's code rate; none (absent) is auto.
unsigned fec_from_new_layout(std::optional<unsigned> value);
unsigned fec_from_old_layout(std::optional<unsigned> value);

// A transponder of the receiver's satellites.xml in its own codes, as api 4 codes them.
// Systems other than DVB-S (0) and DVB-S2 (1) have no api 4 code here: nothing.
unsigned modulation_from_satellites(unsigned code);
std::optional<unsigned> system_from_satellites(unsigned code);
unsigned fec_from_satellites(unsigned code, unsigned system);

}  // namespace quorvel
