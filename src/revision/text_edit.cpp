// In-place edits of byte strings: the zero-terminated forms and their length-aware twins.
#include "revision/text_edit.h"

#include <cstring>

namespace quorvel {

std::int32_t find_text(const char* pattern, const char* text) {
    if (*pattern == '\0') return 0;
    const char lead = pattern[0];
    const char* rest = pattern + 1;
    const char* point = text;
    while ((point = std::strchr(point, lead)) != nullptr) {
        if (starts_with(rest, point + 1)) return static_cast<std::int32_t>(point - text);
        ++point;
    }
    return -1;
}

int starts_with(const char* prefix, const char* text) {
    const std::size_t prefix_length = std::strlen(prefix);
    if (prefix_length > std::strlen(text)) return 0;
    return std::memcmp(prefix, text, prefix_length) == 0 ? 1 : 0;
}

char* delete_chars(char* position, std::int32_t n) {
    if (n <= 0) return position;
    const std::size_t length = std::strlen(position);
    if (static_cast<std::size_t>(n) >= length) {
        *position = '\0';
        return position;
    }
    std::memmove(position, position + n, length - static_cast<std::size_t>(n) + 1);
    return position;
}

char* insert_text(char* position, const char* insertion) {
    const std::size_t k = std::strlen(insertion);
    if (k == 0) return position;
    const std::size_t length = std::strlen(position);
    // memmove copies as if through a temporary, so the overlapping upward move loses nothing.
    std::memmove(position + k, position, length + 1);
    std::memcpy(position, insertion, k);
    return position;
}

char* replace_all(char* text, const char* pattern, const char* replacement) {
    if (*pattern == '\0') return text;
    const auto pattern_length = static_cast<std::int32_t>(std::strlen(pattern));
    const auto replacement_length = static_cast<std::int32_t>(std::strlen(replacement));
    char* point = text;
    for (;;) {
        const std::int32_t found = find_text(pattern, point);
        if (found < 0) break;
        char* place = point + found;
        delete_chars(place, pattern_length);
        insert_text(place, replacement);
        point = place + replacement_length;
    }
    return text;
}

char* replace_char(char* buffer, char from, char to, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        if (buffer[i] == from) buffer[i] = to;
    return buffer;
}

std::size_t find_text(std::string_view pattern, std::string_view text, std::size_t from) {
    return text.find(pattern, from);
}

void replace_all(std::string& text, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty()) return;
    std::size_t found = text.find(pattern);
    if (found == std::string::npos) return;  // the common case: leave the line alone
    // Behind a replacement the search goes on in the original text, so building the result
    // from the untouched pieces gives what the in-place algorithm gives.
    // Reused between calls: the line and the scratch swap buffers, so neither is reallocated
    // once both have grown to the longest line.
    thread_local std::string result;
    result.clear();
    std::size_t copied = 0;
    while (found != std::string::npos) {
        result.append(text, copied, found - copied);
        result.append(replacement);
        copied = found + pattern.size();
        found = text.find(pattern, copied);
    }
    result.append(text, copied, std::string::npos);
    text.swap(result);
}

}  // namespace quorvel
