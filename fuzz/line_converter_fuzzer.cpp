// Fuzzes one of the four line converters (chosen when built) on a whole file held in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "convert/messages.h"
#include "convert/opening.h"
#include "recording_ui.h"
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
    quorvel::fuzzing::RecordingUi ui;
    std::string output;
    FUZZ_CHECK(quorvel::convert_lines(ui, rules, input, output) == 1);
    FUZZ_CHECK(ui.errors.empty() && ui.informations.empty());

    // Lines end at LF; a last line without one still counts.
    const std::size_t line_feeds = count_of(input, '\n');
    const std::size_t lines = line_feeds + (input.empty() || input.back() == '\n' ? 0 : 1);
    FUZZ_CHECK(ui.status == quorvel::format_text(quorvel::messages::lines_converted, static_cast<int>(lines)));

    // No rule adds or removes a line, and every line end goes out as CR LF.
    FUZZ_CHECK(count_of(output, '\n') == line_feeds);
    for (std::size_t at = output.find('\n'); at != std::string::npos; at = output.find('\n', at + 1))
        FUZZ_CHECK(at > 0 && output[at - 1] == '\r');
    // A last line without a line feed may be emptied by a rule, so only the other way holds.
    if (input.ends_with('\n')) FUZZ_CHECK(output.ends_with("\r\n"));
    return 0;
}
