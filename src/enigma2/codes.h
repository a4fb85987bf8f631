// enigma2's numbering of every transponder and service value against the model's, as data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace quorvel {

// One value as enigma2 writes it and as the model holds it (the drivers' numbering, zapit's
// system numbers).
struct Enigma2Code {
    std::uint32_t enigma2;
    std::uint32_t model;
};

// Each table is read both ways: enigma2 to the model by its first column, the model to
// enigma2 by its second; a code missing from a column has no equivalent on that side.
enum class Enigma2Table : std::uint8_t {
    fec,                  // sat and cable code rates
    terrestrial_fec,      // terrestrial HP and LP code rates, a table of their own in enigma2
    sat_modulation,
    cable_modulation,
    terrestrial_modulation,
    bandwidth,
    sat_system,
    cable_system,
    terrestrial_system,
    rolloff,
    pilot,
    video_type,
    transmission_mode,
    guard_interval,
    hierarchy,
};

std::span<const Enigma2Code> enigma2_table(Enigma2Table table);

// The model's value for an enigma2 code, or none where the model has no equivalent.
std::optional<std::uint32_t> model_code(Enigma2Table table, std::uint32_t enigma2);
// enigma2's code for a model value, or none where enigma2 has no equivalent.
std::optional<std::uint32_t> enigma2_code(Enigma2Table table, std::uint32_t model);

}  // namespace quorvel
