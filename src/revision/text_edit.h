// Edits of byte strings from which the zapit line rewriting is built.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// Lines may be of any length and may hold zero bytes, which count as ordinary characters,
// so nothing behind one is lost.

// Offset of the leftmost occurrence of pattern at or after from, npos when there is none.
std::size_t find_text(std::string_view pattern, std::string_view text, std::size_t from = 0);
// Replaces every occurrence from left to right, resuming behind each replacement, so a
// replacement that holds the pattern is applied once per occurrence. Empty pattern: no change.
void replace_all(std::string& text, std::string_view pattern, std::string_view replacement);

// The same two for the occurrences that begin outside every quoted attribute value: behind
// an even number of double quotes, counted from the start of the line.
std::size_t find_unquoted(std::string_view pattern, std::string_view line, std::size_t from = 0);
void replace_unquoted(std::string& line, std::string_view pattern, std::string_view replacement);

}  // namespace quorvel
