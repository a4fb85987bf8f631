// Edits of byte strings held with their length.
#include "revision/text_edit.h"

namespace quorvel {

std::size_t find_text(std::string_view pattern, std::string_view text, std::size_t from) {
    return text.find(pattern, from);
}

namespace {

// Walks the occurrences of a pattern in a line from left to right, telling for each
// whether it begins outside every quoted value. The quotes are counted once, as the walk
// goes, so a long line with many occurrences costs no rescans.
class Occurrences {
public:
    Occurrences(std::string_view pattern, std::string_view line) : pattern_(pattern), line_(line) {}

    // The next occurrence at or after from (never before the previous one), npos at the end.
    std::size_t next(std::size_t from) {
        const std::size_t found = line_.find(pattern_, from);
        if (found != std::string_view::npos) count_quotes_up_to(found);
        return found;
    }
    bool outside_quotes() const { return quotes_ % 2 == 0; }

private:
    void count_quotes_up_to(std::size_t end) {
        for (; counted_ < end; ++counted_) quotes_ += line_[counted_] == '"';
    }

    std::string_view pattern_, line_;
    std::size_t counted_ = 0, quotes_ = 0;
};

// Builds the result from the untouched pieces: behind a replacement the search goes on in
// the original text, so inserted text is never searched again.
template <typename Counts>
void replace_where(std::string& text, std::string_view pattern, std::string_view replacement, Counts counts) {
    if (pattern.empty()) return;
    Occurrences occurrences(pattern, text);
    std::size_t found = occurrences.next(0);
    while (found != std::string::npos && !counts(occurrences)) found = occurrences.next(found + 1);
    if (found == std::string::npos) return;  // the common case: leave the line alone
    // Reused between calls: the line and the scratch swap buffers, so neither is reallocated
    // once both have grown to the longest line.
    thread_local std::string result;
    result.clear();
    std::size_t copied = 0;
    while (found != std::string::npos) {
        if (counts(occurrences)) {
            result.append(text, copied, found - copied);
            result.append(replacement);
            copied = found + pattern.size();
            found = occurrences.next(copied);
        } else {
            found = occurrences.next(found + 1);
        }
    }
    result.append(text, copied, std::string::npos);
    text.swap(result);
}

}  // namespace

void replace_all(std::string& text, std::string_view pattern, std::string_view replacement) {
    replace_where(text, pattern, replacement, [](const Occurrences&) { return true; });
}

std::size_t find_unquoted(std::string_view pattern, std::string_view line, std::size_t from) {
    Occurrences occurrences(pattern, line);
    for (std::size_t found = occurrences.next(from); found != std::string_view::npos;
         found = occurrences.next(found + 1))
        if (occurrences.outside_quotes()) return found;
    return std::string_view::npos;
}

void replace_unquoted(std::string& line, std::string_view pattern, std::string_view replacement) {
    replace_where(line, pattern, replacement, [](const Occurrences& at) { return at.outside_quotes(); });
}

}  // namespace quorvel
