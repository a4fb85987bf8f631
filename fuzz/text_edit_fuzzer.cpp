// Fuzzes the length-aware text edits against the plain left-to-right reading of what they do.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "revision/text_edit.h"
#include "revision/tsid_resolver.h"

namespace {

using quorvel::find_text;
using quorvel::replace_all;

std::size_t slow_find(std::string_view pattern, std::string_view text, std::size_t from) {
    if (from > text.size()) return std::string_view::npos;
    for (std::size_t at = from; at + pattern.size() <= text.size(); ++at)
        if (text.compare(at, pattern.size(), pattern) == 0) return at;
    return std::string_view::npos;
}

// Outside every quoted value: behind an even number of double quotes from the line start.
bool outside_quotes(std::string_view line, std::size_t at) {
    std::size_t quotes = 0;
    for (std::size_t i = 0; i < at; ++i) quotes += line[i] == '"';
    return quotes % 2 == 0;
}

std::size_t slow_find_unquoted(std::string_view pattern, std::string_view line, std::size_t from) {
    for (std::size_t at = from; at + pattern.size() <= line.size(); ++at)
        if (line.compare(at, pattern.size(), pattern) == 0 && outside_quotes(line, at)) return at;
    return std::string_view::npos;
}

// Every occurrence from the left, the search resuming behind the pattern it replaced.
std::string slow_replace_all(std::string_view text, std::string_view pattern, std::string_view replacement,
                             bool only_unquoted = false) {
    if (pattern.empty()) return std::string(text);
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, pattern.size(), pattern) == 0 && (!only_unquoted || outside_quotes(text, at))) {
            out += replacement;
            at += pattern.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

unsigned char upper_of(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    if (c == 0x81) return 0x9A;
    if (c == 0x84) return 0x8E;
    if (c == 0x94) return 0x99;
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string pattern = input.ConsumeRandomLengthString(24);
    const std::string replacement = input.ConsumeRandomLengthString(24);
    const std::size_t from = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    const bool pattern_from_text = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();

    FUZZ_CHECK(find_text(pattern, text, from) == slow_find(pattern, text, from));

    // A pattern cut from the text itself is found for certain, so replacing is reached
    // far more often than with an independent pattern.
    std::string_view chosen = pattern;
    if (pattern_from_text && !text.empty())
        chosen = std::string_view(text).substr(from % text.size(), pattern.size() % 8 + 1);
    const std::string chosen_pattern(chosen);

    std::string edited = text;
    replace_all(edited, chosen_pattern, replacement);
    FUZZ_CHECK(edited == slow_replace_all(text, chosen_pattern, replacement));
    // Back again, through the scratch buffer the first call left behind.
    std::string back = edited;
    replace_all(back, replacement, chosen_pattern);
    FUZZ_CHECK(back == slow_replace_all(edited, replacement, chosen_pattern));
    // The pattern and the replacement may be views into the text being edited.
    std::string aliased = text;
    const std::string_view view = aliased;
    replace_all(aliased, view.substr(0, std::min<std::size_t>(view.size(), 2)), view.substr(view.size() / 2));
    FUZZ_CHECK(aliased == slow_replace_all(text, std::string_view(text).substr(0, std::min<std::size_t>(text.size(), 2)),
                                           std::string_view(text).substr(text.size() / 2)));

    FUZZ_CHECK(quorvel::find_unquoted(pattern, text, from) == slow_find_unquoted(pattern, text, from));
    FUZZ_CHECK(quorvel::find_unquoted(chosen_pattern, text, from) == slow_find_unquoted(chosen_pattern, text, from));
    std::string unquoted = text;
    quorvel::replace_unquoted(unquoted, chosen_pattern, replacement);
    FUZZ_CHECK(unquoted == slow_replace_all(text, chosen_pattern, replacement, true));

    std::string upper = text;
    quorvel::to_upper_text(upper);
    FUZZ_CHECK(upper.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        FUZZ_CHECK(static_cast<unsigned char>(upper[i]) == upper_of(static_cast<unsigned char>(text[i])));
    return 0;
}
