// Orbital positions as users write them (19.2E, 30.0W) and as the receiver stores them (tenths).
#pragma once

#include <optional>
#include <string_view>

namespace quorvel {

// Tenths of a degree, East positive, West negative: "19.2E" and "192" give 192, "30.0W"
// and "-300" give -300, "13E" gives 130. Empty for anything else, and for positions
// beyond 180 degrees either way.
std::optional<int> parse_position(std::string_view text);

}  // namespace quorvel
