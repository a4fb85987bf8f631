// The receiver's address a playlist names: a host name, an IPv4 or a bracketed IPv6 address and a port, checked.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "m3u/m3u.h"

namespace quorvel {

using namespace std::string_view_literals;

namespace {

// Plain ASCII ranges, whatever the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Four decimal parts of 0-255, without leading zeros (which some resolvers read as octal).
bool is_ipv4(std::string_view text) {
    int parts = 0;
    while (true) {
        std::size_t digits = 0;
        while (digits < text.size() && is_digit(text[digits])) ++digits;
        // With at most three digits the value stays below 1000, so from_chars cannot overflow and
        // only the 255 check remains.
        if (digits == 0 || digits > 3 || (digits > 1 && text[0] == '0')) return false;
        unsigned value = 0;
        std::from_chars(text.data(), text.data() + digits, value);
        if (value > 255) return false;
        ++parts;
        text.remove_prefix(digits);
        if (text.empty()) return parts == 4;
        if (text[0] != '.' || parts == 4) return false;
        text.remove_prefix(1);
    }
}

// Groups of one to four hex digits, eight of them or fewer around one "::", the last two
// perhaps an IPv4 address.
bool is_ipv6(std::string_view text) {
    if (text.empty()) return false;
    int groups = 0;
    bool gap = false;
    // A leading :: is taken whole, so the loop never meets an empty first group; :: alone is the
    // unspecified address and passes.
    if (text.substr(0, 2) == "::"sv) {
        gap = true;
        text.remove_prefix(2);
        if (text.empty()) return true;
    }
    while (true) {
        std::size_t end = 0;
        while (end < text.size() && text[end] != ':') ++end;
        const std::string_view group = text.substr(0, end);
        if (end == text.size() && group.find('.') != std::string_view::npos) {
            if (!is_ipv4(group)) return false;
            groups += 2;
            break;
        }
        if (group.empty() || group.size() > 4) return false;
        for (char c : group)
            if (!is_hex_digit(c)) return false;
        ++groups;
        if (end == text.size()) break;
        text.remove_prefix(end + 1);
        // A second colon right after a separator is the one gap allowed; fd00::10 is fd00, the
        // gap, then 10. A third colon leaves an empty group, which fails.
        if (!text.empty() && text[0] == ':') {
            if (gap) return false;
            gap = true;
            text.remove_prefix(1);
            if (text.empty()) break;
        } else if (text.empty()) {
            return false;  // a single colon at the end
        }
    }
    // The gap stands for at least one group, so with it fewer than eight may be written, and
    // without it exactly eight.
    return gap ? groups < 8 : groups == 8;
}

// Labels of letters, digits and hyphens, none starting or ending with a hyphen; the last
// not all digits, which would be an IPv4 address written wrong.
bool is_host_name(std::string_view text) {
    // The 253-byte limit is checked while a trailing dot is still present.
    if (text.empty() || text.size() > 253) return false;
    if (text.back() == '.') text.remove_suffix(1);  // the root's dot
    std::string_view last;
    while (true) {
        const std::size_t end = std::min(text.find('.'), text.size());
        const std::string_view label = text.substr(0, end);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!is_letter(c) && !is_digit(c) && c != '-') return false;
        last = label;
        if (end == text.size()) break;
        text.remove_prefix(end + 1);
    }
    for (char c : last)
        if (!is_digit(c)) return true;
    return false;
}

// %.*s prints the view by its length, so it needs no terminating null.
std::string host_error(std::string_view text, const char* why) {
    return format_text("ERROR:\r\n\r\nThe receiver's address '%.*s' is not valid: %s. Write its host name or IP "
                       "address and, where its streaming port is not the usual one, the port: receiver.local, "
                       "192.168.1.10, 192.168.1.10:8001 or [fd00::10]:31339 !",
                       static_cast<int>(text.size()), text.data(), why);
}

}  // namespace

std::optional<StreamFirmware> stream_firmware_named(std::string_view name) {
    if (name == "enigma2"sv) return StreamFirmware::enigma2;
    if (name == "neutrino"sv) return StreamFirmware::neutrino;
    return std::nullopt;
}

// Any value other than enigma2 is named neutrino.
std::string_view stream_firmware_name(StreamFirmware firmware) {
    return firmware == StreamFirmware::enigma2 ? "enigma2"sv : "neutrino"sv;
}

std::optional<StreamHost> parse_stream_host(std::string_view text, std::string& error) {
    if (text.empty()) {
        error = "ERROR:\r\n\r\nA playlist names the receiver its players fetch the channels from: give its host "
                "name or IP address (receiver.local, 192.168.1.10, 192.168.1.10:8001) !";
        return std::nullopt;
    }
    if (text.find("://"sv) != std::string_view::npos) {
        error = host_error(text, "give the address without http:// or any other scheme; the playlist writes it");
        return std::nullopt;
    }
    if (text.find('@') != std::string_view::npos) {
        error = host_error(text, "a user name or password is not written into a playlist, where anyone who "
                                 "reads the file would read it");
        return std::nullopt;
    }
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            error = host_error(text, "it holds a blank or a control character");
            return std::nullopt;
        }
    if (text.find_first_of("/?#\\"sv) != std::string_view::npos) {
        error = host_error(text, "give the receiver's address alone, without a path; the playlist writes the path");
        return std::nullopt;
    }
    StreamHost result;
    std::string_view host = text;
    std::string_view port;
    if (host.front() == '[') {
        const std::size_t close = host.find(']');
        // A missing closing bracket is refused before substr is used, and [] or [fd00:::1] fail
        // is_ipv6.
        if (close == std::string_view::npos || !is_ipv6(host.substr(1, close - 1))) {
            error = host_error(text, "an IPv6 address in brackets must be one");
            return std::nullopt;
        }
        std::string_view rest = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                error = host_error(text, "only a port may follow the address, after a colon");
                return std::nullopt;
            }
            port = rest.substr(1);
            if (port.empty()) {
                error = host_error(text, "the port after the colon is missing");
                return std::nullopt;
            }
        }
    } else {
        const std::size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            // A second colon means an unbracketed IPv6 address, whose port could not be told from
            // its groups.
            if (host.find(':', colon + 1) != std::string_view::npos) {
                error = host_error(text, "an IPv6 address is written in brackets, [fd00::10]");
                return std::nullopt;
            }
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
            if (port.empty()) {
                error = host_error(text, "the port after the colon is missing");
                return std::nullopt;
            }
        }
        if (!is_ipv4(host) && !is_host_name(host)) {
            error = host_error(text, "it is neither a host name nor an IPv4 address");
            return std::nullopt;
        }
    }
    if (!port.empty()) {
        unsigned value = 0;
        const auto [end, problem] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars takes no sign, must use every character, and reports overflow. 0 and values
        // over 65535 fail, and more than five characters fail even with leading zeros, so 00080
        // gives 80 while 000080 is refused.
        if (problem != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535 ||
            port.size() > 5) {
            error = host_error(text, "the port must be a number from 1 to 65535");
            return std::nullopt;
        }
        // Without a port, result.port is not set here.
        result.port = static_cast<std::uint16_t>(value);
    }
    result.host = std::string(host);
    return result;
}

}  // namespace quorvel
