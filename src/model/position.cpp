// Orbital position parsing.
#include "model/position.h"

#include <cctype>

namespace quorvel {

namespace {

constexpr int half_circle = 1800;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whole digits, at most what an orbital position can need; false on anything else.
bool read_digits(std::string_view digits, int& value) {
    if (digits.empty() || digits.size() > 5) return false;
    value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::optional<int> parse_position(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int tenths = 0;
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    if (last == 'E' || last == 'W') {
        // Degrees with at most one decimal: more would be a precision the receiver drops.
        std::string_view degrees = text.substr(0, text.size() - 1);
        std::string_view decimal;
        if (auto dot = degrees.find('.'); dot != std::string_view::npos) {
            decimal = degrees.substr(dot + 1);
            degrees = degrees.substr(0, dot);
            if (decimal.size() != 1 || !is_digit(decimal[0])) return std::nullopt;
        }
        int whole = 0;
        if (!read_digits(degrees, whole)) return std::nullopt;
        tenths = whole * 10 + (decimal.empty() ? 0 : decimal[0] - '0');
        if (last == 'W') tenths = -tenths;
    } else {
        const bool west = text.front() == '-';
        if (!read_digits(west ? text.substr(1) : text, tenths)) return std::nullopt;
        if (west) tenths = -tenths;
    }
    if (tenths > half_circle || tenths < -half_circle) return std::nullopt;
    return tenths;
}

}  // namespace quorvel
