// Edits of byte strings held with their length.
#include "revision/text_edit.h"

namespace quorvel {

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
