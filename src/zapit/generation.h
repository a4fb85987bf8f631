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
    ElementRule sat, terrestrial, cable, transponder, service, bouquet, entry;
    std::span<const CodePair> fec_codes;  // a model code missing here is written as auto
    std::uint32_t fec_auto_code;          // what the file says for auto
    bool layout;  // written as the channel-list conversion writes a layout
};

const GenerationTable& generation_table(Generation generation);

// The code rate a file's code stands for in the generation; an unknown code is auto.
std::uint32_t fec_from_file(const GenerationTable& table, std::uint32_t code);
// The generation's code for a code rate; one it has no number for is auto.
std::uint32_t fec_to_file(const GenerationTable& table, std::uint32_t fec);

// Whether a generation holds a value: the layouts hold no pids, api 2 no channel number, ...
bool generation_holds(const GenerationTable& table, Field field);

}  // namespace quorvel
