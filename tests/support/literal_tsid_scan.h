// The tsid update done the slow, obvious way: the services file scanned from its start for every bouquets line.
// The resolver must give exactly what this gives; tests and the benchmark compare the two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/messages.h"
#include "convert/opening.h"
#include "platform/file.h"
#include "revision/text_edit.h"
#include "revision/tsid_resolver.h"

namespace quorvel::testing {

struct LiteralScanResult {
    bool opened = false;
    std::vector<std::string> status_texts;  // what the resolver writes into the status line
    std::int32_t open_placeholders = 0;
};

// Both files must open; fills the bouquets file in place.
inline LiteralScanResult literal_tsid_scan(const std::string& services_path, const std::string& bouquets_path) {
    LiteralScanResult result;
    auto bouquets = File::open(bouquets_path, OpenMode::binary_update);
    auto services = File::open(services_path, OpenMode::binary_read);
    if (!bouquets || !services) return result;
    result.opened = true;
    const std::string placeholder = "tsid=\"????\"";
    std::int32_t lines = 0;
    std::string line, services_line;
    while (!bouquets->at_end() && !bouquets->has_error()) {
        const long long start = bouquets->tell();
        if (!bouquets->read_line(line)) continue;
        ++lines;
        if (find_text("serviceID=", line) == std::string::npos) continue;
        std::string key = build_lookup_key(line);
        result.status_texts.push_back(key);
        long long transponder = 0;
        services->rewind();
        while (!services->at_end() && !services->has_error()) {
            const long long position = services->tell();
            if (!services->read_line(services_line)) continue;
            if (find_text("transponder id=", services_line) != std::string::npos) transponder = position;
            to_upper_text(services_line);
            if (find_text(key, services_line) == std::string::npos) continue;
            result.status_texts.push_back(key + "...FOUND");
            services->seek(transponder);
            if (!services->read_line(services_line)) break;
            const std::string tsid = tsid_of_transponder_line(services_line);
            if (tsid.empty()) break;
            result.status_texts.push_back(tsid);
            bouquets->seek(start);
            bouquets->read_line(line);
            if (find_text(placeholder, line) == std::string::npos) break;
            replace_all(line, placeholder, "tsid=\"" + tsid + "\"");
            bouquets->seek(start);
            bouquets->write(line);
            bouquets->flush();
            break;
        }
    }
    result.status_texts.push_back(format_text(messages::lines_converted, lines));
    bouquets->rewind();
    while (bouquets->read_line(line))
        if (find_text(placeholder, line) != std::string::npos) ++result.open_placeholders;
    return result;
}

}  // namespace quorvel::testing
