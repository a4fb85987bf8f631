// Output made straight into a block that goes to a sink when it is full.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "convert/opening.h"

namespace quorvel {

// A million channels make some twenty million small pieces of text: each is a copy into
// place, with none of a string's capacity bookkeeping, and the sink takes whole blocks.
class BlockWriter {
public:
    static constexpr std::size_t block_size = std::size_t{256} << 10;

    explicit BlockWriter(ByteSink& out) : out_(out), buffer_(block_size + 8192) {}

    [[gnu::always_inline]] void put(std::string_view text) {
        if (text.empty()) return;  // an empty view may point nowhere, which memcpy may not be given
        std::memcpy(room(text.size()), text.data(), text.size());
        used_ += text.size();
    }
    void put(char c) { *room(1) = c, ++used_; }
    void decimal(std::int64_t value) {
        char* at = room(24);
        end_at(std::to_chars(at, at + 24, value).ptr);
    }
    // Lower-case hex, padded with zeros to width.
    void hex(std::uint32_t value, int width = 0) {
        // Ids and pids are four digits nearly always.
        if (width == 4 && value <= 0xFFFF) {
            constexpr char hex_digits[] = "0123456789abcdef";
            char* at = room(4);
            at[0] = hex_digits[value >> 12], at[1] = hex_digits[value >> 8 & 15];
            at[2] = hex_digits[value >> 4 & 15], at[3] = hex_digits[value & 15];
            used_ += 4;
            return;
        }
        char digits[8];
        char* end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
        const auto length = static_cast<int>(end - digits);
        char* at = room(static_cast<std::size_t>(std::max(width, length)));
        for (int pad = length; pad < width; ++pad) *at++ = '0';
        std::memcpy(at, digits, static_cast<std::size_t>(length));
        end_at(at + length);
    }

    // Room for size bytes at the end, to be written in place and closed with end_at.
    char* room(std::size_t size) {
        if (used_ + size > buffer_.size()) buffer_.resize(std::max(buffer_.size() * 2, used_ + size));
        return buffer_.data() + used_;
    }
    void end_at(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

    bool flush_if_full() { return used_ < block_size || flush(); }
    // False once the sink refused a block (the failure sticks).
    bool flush() {
        if (!ok_) return false;
        if (used_ != 0 && !out_.write(std::string_view(buffer_.data(), used_))) ok_ = false;
        used_ = 0;
        return ok_;
    }

private:
    ByteSink& out_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool ok_ = true;
};

}  // namespace quorvel
