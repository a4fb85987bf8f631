// A name of enigma2's settings into the model's text store as it is kept.
#pragma once

#include <string_view>

#include "model/channel_model.h"

namespace quorvel {

// Appends utf8 to the store without control codes, the in-name markers of broadcast names
// (U+0081, U+0082, U+0086, U+0087, U+008A) and enigma2's private-use emphasis marks (U+E086,
// U+E087), none of which carry text; straight into the store, since a lamedb has a name a line.
inline TextRef store_enigma2_name(ChannelModel& model, std::string_view utf8) {
    const auto offset = static_cast<std::uint32_t>(model.text.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20) {
            ++i;
            continue;
        }
        if (c == 0xC2 && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if (next == 0x81 || next == 0x82 || next == 0x86 || next == 0x87 || next == 0x8A) {
                i += 2;
                continue;
            }
        }
        if (c == 0xEE && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x82) {
            const auto last = static_cast<unsigned char>(utf8[i + 2]);
            if (last == 0x86 || last == 0x87) {
                i += 3;
                continue;
            }
        }
        model.text.push_back(utf8[i++]);
    }
    return {offset, static_cast<std::uint32_t>(model.text.size() - offset)};
}

}  // namespace quorvel
