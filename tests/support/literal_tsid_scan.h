// The tsid update done the slow, obvious way: the services file scanned from its start for every bouquets line.
// The resolver must give exactly what this gives; tests and the benchmark compare the two.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "convert/messages.h"
#include "convert/opening.h"
#include "revision/text_edit.h"
#include "revision/tsid_resolver.h"

namespace quorvel::testing {

struct LiteralScanResult {
    bool opened = false;
    std::vector<std::string> status_texts;  // what the resolver writes into the status line
    std::int32_t open_placeholders = 0;
};

// The lines of a file: each ends at a line feed or at a carriage return not followed by one.
inline std::vector<std::string> literal_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        line += text[i];
        const bool lone_cr = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
        if (text[i] == '\n' || lone_cr) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Fills the bouquets in memory.
inline LiteralScanResult literal_tsid_scan_bytes(std::string_view services, std::string& bouquets) {
    LiteralScanResult result;
    result.opened = true;
    const std::string placeholder = "tsid=\"????\"";
    const std::vector<std::string> services_lines = literal_lines(services);
    std::vector<std::string> bouquets_lines = literal_lines(bouquets);
    for (std::string& line : bouquets_lines) {
        if (find_text("serviceID=", line) == std::string::npos) continue;
        std::string key = build_lookup_key(line);
        result.status_texts.push_back(key);
        std::size_t transponder = 0;
        for (std::size_t number = 0; number < services_lines.size(); ++number) {
            if (find_text("transponder id=", services_lines[number]) != std::string::npos) transponder = number;
            std::string upper = services_lines[number];
            to_upper_text(upper);
            if (find_text(key, upper) == std::string::npos) continue;
            result.status_texts.push_back(key + "...FOUND");
            const std::string tsid = tsid_of_transponder_line(services_lines[transponder]);
            if (tsid.empty()) break;
            result.status_texts.push_back(tsid);
            if (find_text(placeholder, line) == std::string::npos) break;
            replace_all(line, placeholder, "tsid=\"" + tsid + "\"");
            break;
        }
    }
    result.status_texts.push_back(format_text(messages::lines_converted, static_cast<int>(bouquets_lines.size())));
    bouquets.clear();
    for (const std::string& line : bouquets_lines) {
        bouquets += line;
        if (find_text(placeholder, line) != std::string::npos) ++result.open_placeholders;
    }
    return result;
}

// Both files must open; fills the bouquets file. (Self-contained: the benchmark uses it too.)
inline LiteralScanResult literal_tsid_scan(const std::string& services_path, const std::string& bouquets_path) {
    std::ifstream services_in(services_path, std::ios::binary), bouquets_in(bouquets_path, std::ios::binary);
    if (!services_in || !bouquets_in) return {};
    const std::string services{std::istreambuf_iterator<char>(services_in), std::istreambuf_iterator<char>()};
    std::string bouquets{std::istreambuf_iterator<char>(bouquets_in), std::istreambuf_iterator<char>()};
    bouquets_in.close();
    LiteralScanResult result = literal_tsid_scan_bytes(services, bouquets);
    std::ofstream(bouquets_path, std::ios::binary | std::ios::trunc).write(bouquets.data(),
                                                                          static_cast<std::streamsize>(bouquets.size()));
    return result;
}

}  // namespace quorvel::testing
