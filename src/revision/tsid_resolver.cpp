// Fills the tsid placeholders of a bouquets file in place, looking every channel up in a services file.
#include "revision/tsid_resolver.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "convert/control_ids.h"
#include "convert/messages.h"
#include "convert/opening.h"
#include "revision/text_edit.h"

namespace quorvel {

namespace {

constexpr std::string_view placeholder = "tsid=\"????\"";
constexpr std::string_view transponder_marker = "transponder id=";
constexpr std::string_view key_start = "SERVICE_ID=";

// Every services byte passes through here, so the case rule is a table.
constexpr std::array<unsigned char, 256> upper_table = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    table[0x81] = 0x9A;  // code page 437: ü, ä, ö
    table[0x84] = 0x8E;
    table[0x94] = 0x99;
    return table;
}();

char upper_char(char c) { return static_cast<char>(upper_table[static_cast<unsigned char>(c)]); }

// Where the line that begins at from ends: behind a line feed, or behind a carriage return
// that no line feed follows, so files with CR alone as their line end are read as lines.
std::size_t end_of_line(std::string_view text, std::size_t from) {
    for (std::size_t at = text.find_first_of("\r\n", from); at != std::string_view::npos;
         at = text.find_first_of("\r\n", at + 1)) {
        if (text[at] == '\n' || at + 1 == text.size() || text[at + 1] != '\n') return at + 1;
    }
    return text.size();
}

// The services file read once. A bouquets line matches the first services line, in file
// order, whose uppercased text contains its key; the index answers that without a scan.
//
// Every key begins with "SERVICE_ID=", so it can only occur where an uppercased line holds
// that text. A key that ends with its fourth double quote occurs at such a place exactly
// when the line, from there to its fourth double quote, is the key. A key ending with the
// bouquets line's line feed has to end where the services line ends, so it occurs exactly
// when it is the line's rest from such a place. Any other key (the last line of a file
// without a line feed, a name holding "serviceID") is rare and gets the scan.
class ServicesIndex {
public:
    void read(std::string_view services) {
        std::string line;
        std::int32_t transponder = -1;
        for (std::size_t from = 0, end; from < services.size(); from = end) {
            end = end_of_line(services, from);
            line.assign(services.substr(from, end - from));
            // Tested on the line as read: the lowercase marker, before any uppercasing.
            if (find_text(transponder_marker, line) != std::string::npos) {
                transponder = static_cast<std::int32_t>(tsids_.size());
                tsids_.push_back(tsid_of_transponder_line(line));
            }
            to_upper_text(line);
            lines_.push_back({upper_.size(), line.size(), transponder});
            upper_ += line;
        }
        by_closed_key_.reserve(lines_.size());
        for (std::int32_t number = 0; number < line_count(); ++number) add_closed_keys_of(number);
    }

    // Line number of the first services line holding key, or -1.
    std::int32_t find(std::string_view key) {
        std::size_t quotes = 0;
        for (char c : key) quotes += c == '"';
        if (quotes == 4 && key.ends_with('"')) {
            auto it = by_closed_key_.find(key);
            return it == by_closed_key_.end() ? -1 : it->second;
        }
        // A key that ends with a line feed can only stand at the end of a services line. One
        // that ends with a lone carriage return may also stand before the line feed of a CR
        // LF line end, so it is left to the scan.
        if (!key.empty() && key.find('\n') == key.size() - 1) return find_line_rest(key);
        for (std::int32_t number = 0; number < line_count(); ++number)
            if (line_text(number).find(key) != std::string_view::npos) return number;
        return -1;
    }

    // The tsid of the transponder a matched line stands under; empty when there is none
    // above it or its id is not four characters.
    const std::string& tsid_for(std::int32_t number) const {
        static const std::string none;
        const std::int32_t transponder = lines_[static_cast<std::size_t>(number)].transponder;
        return transponder < 0 ? none : tsids_[static_cast<std::size_t>(transponder)];
    }

private:
    // A line's rest from one "SERVICE_ID=" on, hashed by its length and first bytes only:
    // a file with CR alone as its line end is one long line holding every channel, and
    // hashing each of its rests whole would take time in the square of its length.
    struct RestKey {
        std::string_view head;
        std::size_t length;
        static RestKey of(std::string_view rest) { return {rest.substr(0, 64), rest.size()}; }
        bool operator==(const RestKey&) const = default;
    };
    struct RestKeyHash {
        std::size_t operator()(const RestKey& key) const {
            return std::hash<std::string_view>{}(key.head) ^ (key.length * 0x9e3779b97f4a7c15ull);
        }
    };
    struct Occurrence {
        std::int32_t line;
        std::size_t at;
        std::int32_t next;  // the next occurrence with the same RestKey, -1 at the end
    };
    struct Chain {
        std::int32_t first, last;
    };

    struct Line {
        std::size_t begin, length;
        std::int32_t transponder;  // index in tsids_ of the latest transponder at or above, -1 for none
    };

    std::int32_t line_count() const { return static_cast<std::int32_t>(lines_.size()); }

    std::string_view line_text(std::int32_t number) const {
        const Line& line = lines_[static_cast<std::size_t>(number)];
        return std::string_view(upper_).substr(line.begin, line.length);
    }

    void add_closed_keys_of(std::int32_t number) {
        const std::string_view text = line_text(number);
        std::size_t at = text.find(key_start);
        if (at == std::string_view::npos) return;
        // Quote positions found once per line, so a long line with many ids costs no rescans.
        quotes_.clear();
        for (std::size_t i = text.find('"', at); i != std::string_view::npos; i = text.find('"', i + 1))
            quotes_.push_back(i);
        std::size_t first_quote = 0;  // index in quotes_ of the first quote at or behind at
        for (; at != std::string_view::npos; at = text.find(key_start, at + 1)) {
            while (first_quote < quotes_.size() && quotes_[first_quote] < at) ++first_quote;
            if (first_quote + 3 < quotes_.size()) {
                const std::size_t behind_fourth = quotes_[first_quote + 3] + 1;
                // emplace keeps the first line that holds a key: the first match in file order.
                by_closed_key_.emplace(text.substr(at, behind_fourth - at), number);
            }
        }
    }

    // Keys that run to the line end are few, so their index is built at the first one.
    std::int32_t find_line_rest(std::string_view key) {
        if (!rests_built_) {
            rests_built_ = true;
            for (std::int32_t number = 0; number < line_count(); ++number) {
                const std::string_view text = line_text(number);
                for (std::size_t at = text.find(key_start); at != std::string_view::npos;
                     at = text.find(key_start, at + 1)) {
                    const auto index = static_cast<std::int32_t>(occurrences_.size());
                    occurrences_.push_back({number, at, -1});
                    auto [chain, added] = by_line_rest_.try_emplace(RestKey::of(text.substr(at)), Chain{index, index});
                    if (!added) {
                        occurrences_[static_cast<std::size_t>(chain->second.last)].next = index;
                        chain->second.last = index;
                    }
                }
            }
        }
        auto it = by_line_rest_.find(RestKey::of(key));
        if (it == by_line_rest_.end()) return -1;
        // The chain stands in file order; the first whose rest is the key wins.
        for (std::int32_t index = it->second.first; index >= 0;) {
            const Occurrence& candidate = occurrences_[static_cast<std::size_t>(index)];
            if (line_text(candidate.line).substr(candidate.at) == key) return candidate.line;
            index = candidate.next;
        }
        return -1;
    }

    std::string upper_;  // every line uppercased, back to back; the maps point into it
    std::vector<Line> lines_;
    std::vector<std::string> tsids_;   // by transponder line, in file order
    std::vector<std::size_t> quotes_;  // scratch of add_closed_keys_of
    std::unordered_map<std::string_view, std::int32_t> by_closed_key_;
    bool rests_built_ = false;
    std::vector<Occurrence> occurrences_;
    std::unordered_map<RestKey, Chain, RestKeyHash> by_line_rest_;
};

std::int32_t count_open_placeholders(std::string_view bouquets) {
    std::int32_t open = 0;
    for (std::size_t from = 0, end; from < bouquets.size(); from = end) {
        end = end_of_line(bouquets, from);
        if (find_text(placeholder, bouquets.substr(from, end - from)) != std::string_view::npos) ++open;
    }
    return open;
}

void report_open_placeholders(Ui& ui, std::string_view bouquets) {
    const std::int32_t open = count_open_placeholders(bouquets);
    if (open > 0) ui.show_message(format_text(messages::tsids_not_found, open), MessageIcon::information);
}

}  // namespace

std::string& to_upper_text(std::string& text) {
    for (char& c : text) c = upper_char(c);
    return text;
}

std::string build_lookup_key(std::string_view bouquets_line) {
    const std::size_t from = find_text("serviceID=", bouquets_line);
    if (from == std::string_view::npos) return {};
    std::string key(bouquets_line.substr(from));
    std::size_t behind_fourth_quote = key.size();
    std::size_t quotes = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key[i] == '"' && ++quotes == 4) {
            behind_fourth_quote = i + 1;
            break;
        }
    }
    replace_all(key, "serviceID", "service_id");
    to_upper_text(key);
    // One character further: "service_id" is one longer than the "serviceID" it replaced.
    key.resize(std::min(key.size(), behind_fourth_quote + 1));
    return key;
}

std::string tsid_of_transponder_line(std::string_view services_line) {
    const std::size_t at = find_text(transponder_marker, services_line);
    if (at == std::string_view::npos) return {};
    const std::string_view value = services_line.substr(at + transponder_marker.size());
    if (value.size() < 6 || value[0] != '"' || value[5] != '"') return {};
    const std::string_view tsid = value.substr(1, 4);
    if (tsid.find('"') != std::string_view::npos) return {};
    return std::string(tsid);
}

int fill_bouquet_tsids(Ui& ui, std::string_view services, std::string& bouquets) {
    return guard_conversion(ui, [&] {
        ServicesIndex index;
        index.read(services);
        std::int32_t lines = 0;
        for (std::size_t from = 0, end; from < bouquets.size(); from = end, ++lines) {
            end = end_of_line(bouquets, from);
            const std::string_view line(bouquets.data() + from, end - from);
            std::string key = build_lookup_key(line);
            if (key.empty()) continue;
            set_status(ui, key);
            const std::int32_t match = index.find(key);
            if (match < 0) continue;
            key += "...FOUND";
            set_status(ui, key);
            const std::string& tsid = index.tsid_for(match);
            if (tsid.empty()) continue;
            set_status(ui, tsid);
            // Only placeholders are filled: "????" elsewhere, as in a name, is the user's
            // text. Four characters take the place of four, so the file keeps its length.
            for (std::size_t at = find_text(placeholder, line); at != std::string_view::npos;
                 at = find_text(placeholder, line, at + placeholder.size()))
                bouquets.replace(from + at + 6, 4, tsid);
        }
        set_status(ui, format_text(messages::lines_converted, lines));
        report_open_placeholders(ui, bouquets);
        return 1;
    });
}

void resolve_bouquet_tsids(Ui& ui, const std::string& services_path, const std::string& bouquets_path) {
    guard_conversion(ui, [&] {
        std::string bouquets;
        {
            // Opened for update although it is replaced whole: the file must exist and be
            // writable, as before the update wrote into it in place.
            auto file = open_reported(ui, bouquets_path, OpenMode::binary_update, messages::output_not_opened);
            if (!file) return 0;
            if (!read_whole(*file, bouquets)) {
                show_error(ui, messages::input_not_read);
                return 0;
            }
        }
        // Written beside the bouquets file and moved over it, so a failure leaves it as it was.
        auto output = create_reported(ui, bouquets_path);
        if (!output) return 0;
        std::string services;
        {
            auto file = open_reported(ui, services_path, OpenMode::binary_read, messages::input_not_opened);
            if (!file) {
                // Nothing can be filled, but the user still learns what is open.
                report_open_placeholders(ui, bouquets);
                return 0;
            }
            if (!read_whole(*file, services)) {
                show_error(ui, messages::input_not_read);
                return 0;
            }
        }
        const std::int32_t open_before = count_open_placeholders(bouquets);
        HeldReports held(ui);
        if (!fill_bouquet_tsids(held, services, bouquets)) return 0;
        // Every fill closes a placeholder; a file with none filled is not rewritten.
        if (count_open_placeholders(bouquets) != open_before) {
            if (!output->write_bytes(bouquets)) {
                show_error(ui, messages::output_not_written);
                return 0;
            }
            if (!commit_output(ui, *output)) return 0;
        }
        held.release();
        return 1;
    });
}

void start_tsid_update(Ui& ui) {
    run_with_paths(ui, messages::searching_tsid, {Window::update_dialog, update_services_field_id},
                   {Window::main_dialog, bouquets_output_field_id},
                   [&](const std::string& services_path, const std::string& bouquets_path) {
                       resolve_bouquet_tsids(ui, services_path, bouquets_path);
                   });
}

}  // namespace quorvel
