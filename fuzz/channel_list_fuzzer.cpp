// Fuzzes the channel-list conversion on memory: both layouts, judged by libxml2 and by the
// services rule sets, which must turn either document into the other.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "channellist/channel_list.h"
#include "channellist/zapit_writer.h"
#include "check.h"
#include "convert/messages.h"
#include "convert/opening.h"
#include "recording_ui.h"
#include "revision/line_converters.h"
#include "xml_parse.h"

namespace {

using namespace quorvel;

constexpr std::size_t record_bytes = 64;
constexpr const char* input_name = "channels.dvb";

// 1-based number of the first full record without the magic, 0 when every one has it.
int first_invalid_entry(std::string_view input) {
    for (std::size_t at = 0; at + record_bytes <= input.size(); at += record_bytes)
        if (input.compare(at, 4, "DVSO") != 0) return static_cast<int>(at / record_bytes) + 1;
    return 0;
}

// FEC code 5 is written as 5 in both layouts, while the rule sets read an old 5 as a new 7
// (the old layout's code 7): the one value the layouts cannot carry across.
bool has_fec_code_5(std::string_view input) {
    for (std::size_t at = 0; at + record_bytes <= input.size(); at += record_bytes)
        if (input[at + 12] == 5) return true;
    return false;
}

std::string convert(std::string_view input, ZapitLayout layout, int expected_result) {
    fuzzing::RecordingUi ui;
    std::string output;
    const int result = convert_channel_list_bytes(ui, input, layout, output, input_name);
    FUZZ_CHECK(result == expected_result);
    if (result == 0) {
        const int entry = first_invalid_entry(input);
        FUZZ_CHECK(ui.errors.size() == 1);
        FUZZ_CHECK(ui.errors[0] == format_text(messages::invalid_entry, input_name, entry));
        FUZZ_CHECK(ui.status.empty());
        return {};
    }
    const int records = static_cast<int>(input.size() / record_bytes);
    FUZZ_CHECK(ui.errors.empty() && ui.informations.empty());
    FUZZ_CHECK(ui.status == format_text(messages::channels_written, records));
    FUZZ_CHECK(fuzzing::count_channel_elements(output) == records);
    return output;
}

std::string convert_services(RuleSet rules, std::string_view document) {
    fuzzing::RecordingUi ui;
    std::string output;
    FUZZ_CHECK(convert_lines(ui, rules, document, output) == 1);
    FUZZ_CHECK(ui.errors.empty());
    return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const int expected_result = first_invalid_entry(input) == 0 ? 1 : 0;
    const std::string new_document = convert(input, ZapitLayout::new_layout, expected_result);
    const std::string old_document = convert(input, ZapitLayout::old_layout, expected_result);
    if (expected_result == 0 || has_fec_code_5(input)) return 0;
    FUZZ_CHECK(convert_services(RuleSet::services_old_to_new, old_document) == new_document);
    FUZZ_CHECK(convert_services(RuleSet::services_new_to_old, new_document) == old_document);
    return 0;
}
