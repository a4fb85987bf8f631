// Each zapit generation described once, as data: its elements, attributes, formats and codes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "convert/control_ids.h"
#include "model/channel_model.h"

namespace quorvel {

// How an attribute's text stands for a model value.
enum class ValueFormat : std::uint8_t {
    text,            // a name
    hex,             // ids, types, pids
    decimal,
    signed_decimal,  // positions, diseqc -1
    frequency,       // kHz; a value below 20,000 is MHz
    symbol_rate,     // symbols per second; a value below 50,000 is kS/s
    fec,             // the generation's code-rate numbering
    combined_fec,    // api 2 and 3 satellites: delivery system, modulation and code rate in one code
    terrestrial_frequency,  // Hz; a value below 1,000,000 is kHz
    cable_frequency,        // kHz; a value above 1,000,000 is Hz
    position,        // a layout's position: 0 is the placeholder for none
};

struct AttributeRule {
    std::string_view name;
    Field field;
    ValueFormat format;
    int width;                  // hexadecimal digits written at least
    std::string_view fallback;  // written where the model has no value; empty: the attribute is left out
};

struct ElementRule {
    std::string_view name;  // empty: the generation has no such element
    std::span<const AttributeRule> attributes;
};

struct CodePair {
    std::uint32_t file;
    std::uint32_t model;
};

struct GenerationTable {
    Generation generation;
    std::string_view label;  // what the count line calls it
    std::string_view api;    // the root's api attribute; empty for the layouts
    bool utf8;               // else ISO-8859-1, other characters as character references
    std::string_view services_file;
    std::string_view bouquets_file;
    ElementRule sat, terrestrial, cable;
    // One element name for every network kind, with the attributes the receiver reads for each.
    ElementRule sat_transponder, terrestrial_transponder, cable_transponder;
    ElementRule service, bouquet, entry;
    std::span<const CodePair> fec_codes;          // read; an unknown code is auto
    std::span<const CodePair> fec_written_codes;  // a model code missing here is written as auto
    std::uint32_t fec_auto_code;                  // what the file says for auto
    bool layout;  // written as the channel-list conversion writes a layout
};

const GenerationTable& generation_table(Generation generation);

const ElementRule& transponder_rule(const GenerationTable& table, NetworkKind kind);

// The code rate a file's code stands for in the generation; an unknown code is auto.
std::uint32_t fec_from_file(const GenerationTable& table, std::uint32_t code);
// The generation's code for a code rate; one it has no number for is auto.
std::uint32_t fec_to_file(const GenerationTable& table, std::uint32_t fec);

// What a satellite transponder's combined code says. A DVB-S code leaves system and
// modulation without a value, since files of tools that know no DVB-S2 say DVB-S for
// everything and the receiver's satellites.xml may know better.
struct CombinedCode {
    std::uint32_t file;
    std::uint32_t system;
    std::uint32_t modulation;
    std::uint32_t fec;
};
CombinedCode combined_fec_from_file(std::uint32_t code);

// The code a transponder's code rate is written with in a fec attribute of that format;
// exact is false where the code cannot say the code rate (or, in a combined code, the
// modulation) the model knows, and the receiver is left to find it.
std::uint32_t fec_code_written(const GenerationTable& table, ValueFormat format, std::uint32_t fec,
                               std::uint32_t system, std::uint32_t modulation, bool& exact);

// Whether a generation holds a value: the layouts hold no pids, api 2 no channel number, ...
bool generation_holds(const GenerationTable& table, Field field);
// Whether one element of it does.
bool generation_holds(const ElementRule& element, Field field);

}  // namespace quorvel
