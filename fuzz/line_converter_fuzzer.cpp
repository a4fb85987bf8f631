// Fuzzes one of the four line converters (chosen when built) on a whole file held in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "revision/line_converters.h"

#ifndef FUZZ_RULES
#error "build with FUZZ_RULES set to one of the rule sets"
#endif

namespace {

constexpr quorvel::RuleSet rules = quorvel::RuleSet::FUZZ_RULES;

std::size_t count_of(std::string_view text, char c) {
    std::size_t n = 0;
    for (char x : text) n += x == c;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string output;
    std::size_t lines = 0;
    for (std::size_t start = 0; start < input.size(); ++lines) {
        const std::size_t end = input.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? input.size() : end + 1;
        std::string line(input.substr(start, next - start));
        quorvel::rewrite_line(rules, line);
        output += line;
        start = next;
    }
    FUZZ_CHECK(count_of(output, '\n') == count_of(input, '\n'));
    return 0;
}
