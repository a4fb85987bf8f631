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

// How many bytes at i are no text: control codes, and the in-name markers (C2 xx in UTF-8).
std::size_t non_text_at(std::string_view utf8, std::size_t i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20) return 1;
    if (c == 0xC2 && i + 1 < utf8.size()) {
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (next == 0x81 || next == 0x82 || next == 0x86 || next == 0x87 || next == 0x8A) return 2;
    }
    return 0;
}

}  // namespace

std::string kept_name(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        if (std::size_t skip = non_text_at(utf8, i)) {
            i += skip;
            continue;
        }
        text += utf8[i++];
    }
    return text;
}

}  // namespace quorvel
