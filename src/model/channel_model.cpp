// The channel model's text store, and names as they are kept.
#include "model/channel_model.h"

#include <climits>
#include <cstdint>
#include <stdexcept>

namespace quorvel {

TextRef ChannelModel::store(std::string_view name) {
    if (text.size() + name.size() > UINT32_MAX) throw std::length_error("too many names");
    const TextRef ref{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(name.size())};
    text.insert(text.end(), name.begin(), name.end());
    return ref;
}

namespace {

// How many bytes at i are no text: control codes, the in-name markers (C2 xx in UTF-8) and,
// with enigma2's marks, its private-use emphasis markers (EE 82 86, EE 82 87).
std::size_t non_text_at(std::string_view utf8, std::size_t i, bool enigma2_marks) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20) return 1;
    if (c == 0xC2 && i + 1 < utf8.size()) {
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (next == 0x81 || next == 0x82 || next == 0x86 || next == 0x87 || next == 0x8A) return 2;
    }
    if (enigma2_marks && c == 0xEE && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x82) {
        const auto last = static_cast<unsigned char>(utf8[i + 2]);
        if (last == 0x86 || last == 0x87) return 3;
    }
    return 0;
}

}  // namespace

TextRef ChannelModel::store_kept(std::string_view utf8, bool enigma2_marks) {
    if (text.size() + utf8.size() > UINT32_MAX) throw std::length_error("too many names");
    const auto offset = static_cast<std::uint32_t>(text.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // Most names are letters and digits only: copied a run at a time.
        std::size_t run = i;
        while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) >= 0x20 &&
               static_cast<unsigned char>(utf8[run]) != 0xC2 && static_cast<unsigned char>(utf8[run]) != 0xEE)
            ++run;
        text.insert(text.end(), utf8.begin() + static_cast<std::ptrdiff_t>(i), utf8.begin() + static_cast<std::ptrdiff_t>(run));
        i = run;
        if (i == utf8.size()) break;
        if (const std::size_t skip = non_text_at(utf8, i, enigma2_marks)) i += skip;
        else text.push_back(utf8[i++]);
    }
    return {offset, static_cast<std::uint32_t>(text.size() - offset)};
}

}  // namespace quorvel
