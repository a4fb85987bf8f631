// The orbital position a dvbv5 file's name gives, as the scan tables name their satellites.
#include "dvbv5/dvbv5.h"
#include "model/position.h"

namespace quorvel {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "19.2E" or "13E" (any case) at the start of a part of the name, followed by its end or
// an extension; its length, 0 for anything else.
std::size_t position_length(std::string_view part) {
    std::size_t at = 0;
    while (at < part.size() && is_digit(part[at])) ++at;
    if (at == 0 || at > 3) return 0;
    if (at < part.size() && part[at] == '.') {
        if (at + 1 >= part.size() || !is_digit(part[at + 1])) return 0;
        at += 2;
    }
    if (at >= part.size() || (part[at] != 'E' && part[at] != 'e' && part[at] != 'W' && part[at] != 'w')) return 0;
    ++at;
    return at == part.size() || part[at] == '.' ? at : 0;
}

}  // namespace

std::optional<int> position_in_file_name(std::string_view name) {
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The parts between dashes, underscores and blanks; the last that is a position counts
    // ("Intelsat-901-18.0W": 18.0W, not the satellite's number).
    std::optional<int> found;
    for (std::size_t at = 0; at < name.size();) {
        std::size_t stop = at;
        while (stop < name.size() && (is_digit(name[stop]) || is_letter(name[stop]) || name[stop] == '.')) ++stop;
        if (stop > at) {
            const std::string_view part = name.substr(at, stop - at);
            if (const std::size_t length = position_length(part)) {
                std::string text(part.substr(0, length));
                text.back() = static_cast<char>(text.back() & ~0x20);  // E or W in capitals
                if (const auto position = parse_position(text)) found = position;
            }
        }
        at = stop + 1;
    }
    return found;
}

}  // namespace quorvel
