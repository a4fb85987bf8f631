// Reads the receiver's satellites.xml, which knows each transponder's delivery system and modulation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "enigma2/enigma2.h"
#include "model/channel_model.h"

namespace quorvel {

// One transponder of the receiver's satellites.xml, in the model's units and codes.
struct KnownTransponder {
    int position = 0;
    std::uint32_t frequency_khz = 0;
    unsigned polarization = 0;
    std::optional<unsigned> fec;
    unsigned system = 0;
    unsigned modulation = 0;
};

// Parses a document held in memory (never touching the network or loading a DTD). False,
// with the error box text naming the file, the line and the column where the parser
// reports one, for malformed XML or a document that is no satellites.xml.
// With names, also each satellite's name by its position.
bool read_satellites_xml(std::string_view bytes, std::string_view file_name, std::vector<KnownTransponder>& out,
                         std::string& error, std::vector<std::pair<int, std::string>>* names = nullptr);

// enigma2's cables.xml (kind cable) or terrestrial.xml (kind terrestrial): each network's
// name with every frequency it lists, in kHz. False with the error box text.
bool read_network_names(std::string_view bytes, std::string_view file_name, NetworkKind kind,
                        std::vector<FrequencyName>& out, std::string& error);

// A transponder of the receiver's satellites.xml in its own codes, as api 4 codes them.
// Systems other than DVB-S (0) and DVB-S2 (1) have no api 4 code here: nothing.
unsigned modulation_from_satellites(unsigned code);
std::optional<unsigned> system_from_satellites(unsigned code);
unsigned fec_from_satellites(unsigned code, unsigned system);

}  // namespace quorvel
