// Fuzzes the tsid update on memory against the plain scan it replaces: the services file
// searched from its start for every bouquets line. Input: services, a zero byte, bouquets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "convert/messages.h"
#include "convert/opening.h"
#include "recording_ui.h"
#include "revision/text_edit.h"
#include "revision/tsid_resolver.h"

namespace {

using namespace quorvel;

// Filling this placeholder is checked below to keep the line length, so each tsid the scan writes
// in has to be as long as the four question marks it replaces.
constexpr std::string_view placeholder = "tsid=\"????\"";

// start is the byte offset of the line in the whole text, so a filled line of unchanged length can
// be written back at the same place.
struct Line {
    std::size_t start;
    std::string text;  // with its line end
};

// A line ends at LF, or at a CR that no LF follows.
std::vector<Line> split_lines(std::string_view text) {
    // Example: "a\r\nb\rc" splits into "a\r\n", "b\r" and "c", because the CR before an LF does
    // not end a line but a lone CR does.
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            lines.push_back({start, std::string(text.substr(start, i + 1 - start))});
            start = i + 1;
        }
    }
    // A last piece with no line end still counts as a line.
    if (start < text.size()) lines.push_back({start, std::string(text.substr(start))});
    return lines;
}

// What fill_bouquet_tsids must leave behind: the edited bouquets, every status text in order, and
// how many lines still hold a placeholder.
struct Expected {
    std::string bouquets;
    std::vector<std::string> status_texts;
    int open_placeholders = 0;
};

Expected scan(std::string_view services, std::string_view bouquets) {
    Expected expected{std::string(bouquets), {}, 0};
    const std::vector<Line> services_lines = split_lines(services);
    // Keys are searched in upper-cased copies of the services lines, while transponder lines are
    // read from the original text.
    std::vector<std::string> upper;
    for (const Line& line : services_lines) {
        upper.push_back(line.text);
        to_upper_text(upper.back());
    }
    const std::vector<Line> bouquets_lines = split_lines(bouquets);
    // Only lines holding serviceID= are looked up; each gets its key as a status text first.
    for (const Line& line : bouquets_lines) {
        if (find_text("serviceID=", line.text) == std::string::npos) continue;
        const std::string key = build_lookup_key(line.text);
        expected.status_texts.push_back(key);
        // The last transponder line seen at or before line n; it stays null until the first one.
        const Line* transponder = nullptr;
        for (std::size_t n = 0; n < services_lines.size(); ++n) {
            if (find_text("transponder id=", services_lines[n].text) != std::string::npos)
                transponder = &services_lines[n];
            if (find_text(key, upper[n]) == std::string::npos) continue;
            expected.status_texts.push_back(key + "...FOUND");
            const std::string tsid = transponder ? tsid_of_transponder_line(transponder->text) : std::string();
            // The first matching line decides: without a tsid the bouquets line stays as it is and
            // no later services line is tried.
            if (tsid.empty()) break;
            expected.status_texts.push_back(tsid);
            std::string filled = line.text;
            // A line without a placeholder is left unchanged, but its FOUND and tsid texts have
            // already been recorded.
            if (find_text(placeholder, filled) == std::string::npos) break;
            replace_all(filled, placeholder, "tsid=\"" + tsid + "\"");
            FUZZ_CHECK(filled.size() == line.text.size());
            // The filled line is as long as before, so the offsets of later lines stay valid.
            expected.bouquets.replace(line.start, filled.size(), filled);
            break;
        }
    }
    // The closing count covers every bouquets line, not only those that were looked up.
    expected.status_texts.push_back(format_text(messages::lines_converted, static_cast<int>(bouquets_lines.size())));
    // A line counts once, however many placeholders it still holds.
    for (const Line& line : split_lines(expected.bouquets))
        if (find_text(placeholder, line.text) != std::string::npos) ++expected.open_placeholders;
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The input splits at its first zero byte; without one, the services text is empty and the
    // whole input is bouquets.
    const std::size_t separator = input.find('\0');
    const std::string_view services = separator == std::string_view::npos ? std::string_view() : input.substr(0, separator);
    const std::string_view original = separator == std::string_view::npos ? input : input.substr(separator + 1);

    fuzzing::RecordingUi ui;
    ui.keep_status_texts = true;
    std::string bouquets(original);
    FUZZ_CHECK(fill_bouquet_tsids(ui, services, bouquets) == 1);
    FUZZ_CHECK(ui.errors.empty());
    // Filling keeps each line's length, so the whole file keeps its length.
    FUZZ_CHECK(bouquets.size() == original.size());

    const Expected expected = scan(services, original);
    FUZZ_CHECK(bouquets == expected.bouquets);
    FUZZ_CHECK(ui.status_texts == expected.status_texts);
    // The information box appears only when placeholders remain, and then it gives their count.
    if (expected.open_placeholders == 0) {
        FUZZ_CHECK(ui.informations.empty());
    } else {
        FUZZ_CHECK(ui.informations.size() == 1);
        FUZZ_CHECK(ui.informations[0] == format_text(messages::tsids_not_found, expected.open_placeholders));
    }
    return 0;
}
