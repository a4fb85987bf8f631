// In-place edits of byte strings from which the zapit line rewriting is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// Zero-terminated forms. They work in the caller's buffer, never allocate and never know
// its size: whoever grows a string guarantees room for the result and its terminator.

// Offset of the leftmost occurrence of pattern in text, -1 when there is none. An empty
// pattern is found at offset 0.
std::int32_t find_text(const char* pattern, const char* text);
// 1 when text begins with prefix (an empty prefix begins every text), else 0.
int starts_with(const char* prefix, const char* text);
// Removes n characters at position (all that follow when fewer remain); n <= 0 does nothing.
char* delete_chars(char* position, std::int32_t n);
// Opens a gap at position (which may be the terminator) and copies insertion into it.
char* insert_text(char* position, const char* insertion);
// Replaces every occurrence from left to right, resuming behind each replacement, so a
// replacement that holds the pattern is applied once per occurrence. Empty pattern: no change.
char* replace_all(char* text, const char* pattern, const char* replacement);
// Each of the first n bytes equal to from becomes to; does not stop at a terminator.
char* replace_char(char* buffer, char from, char to, std::int32_t n);

// The same edits on a line held with its length. Lines may be of any length and may hold
// zero bytes, which count as ordinary characters here, so nothing behind one is lost.
// Results equal those of the zero-terminated forms on every text without a zero byte.

// Offset of the leftmost occurrence of pattern at or after from, npos when there is none.
std::size_t find_text(std::string_view pattern, std::string_view text, std::size_t from = 0);
void replace_all(std::string& text, std::string_view pattern, std::string_view replacement);

}  // namespace quorvel
