// Fills the tsid placeholders of a bouquets file in place, looking every channel up in a services file.
#include "revision/tsid_resolver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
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
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == '\n') return at + 1;
        if (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')) return at + 1;
    }
    return text.size();
}

// The services file read once. A bouquets line matches the first services line, in file
// order, whose uppercased text contains its key; the index answers that without a scan.
//
// Every key begins with "SERVICE_ID=", so a line holds a key exactly when, at one of the
// places where the uppercased line holds "SERVICE_ID=", the line's rest from there begins
// with the key. Whatever the key's shape (up to its fourth double quote, up to its line
// end, cut short by a name that holds "serviceID"), it is such a beginning. Sorted, the
// rests that begin with one key stand together, so a key's candidates are one run found
// by binary search, and a tree of minimums over the sorted order gives the run's first
// line.
class ServicesIndex {
public:
    // longest_key: no key looked up is longer, so the rests are compared no further than that.
    void read(std::string_view services, std::size_t longest_key) {
        upper_.assign(services);
        to_upper_text(upper_);
        std::int32_t transponder = -1;
        for (std::size_t from = 0, end; from < services.size(); from = end) {
            end = end_of_line(services, from);
            const auto number = static_cast<std::int32_t>(transponder_of_line_.size());
            // Tested on the line as read: the lowercase marker, before any uppercasing.
            const std::string_view line = services.substr(from, end - from);
            if (find_text(transponder_marker, line) != std::string_view::npos) {
                transponder = static_cast<std::int32_t>(tsids_.size());
                tsids_.push_back(tsid_of_transponder_line(line));
            }
            transponder_of_line_.push_back(transponder);
            const std::string_view upper = std::string_view(upper_).substr(from, end - from);
            for (std::size_t at = upper.find(key_start); at != std::string_view::npos;
                 at = upper.find(key_start, at + 1))
                rests_.push_back({upper.substr(at, longest_key), number});
        }
        std::sort(rests_.begin(), rests_.end(), [](const Rest& a, const Rest& b) { return a.text < b.text; });
        // Leaves at size() + i hold the line of rests_[i]; every inner node the smaller of its two.
        const std::size_t size = rests_.size();
        first_line_.assign(2 * size, 0);
        for (std::size_t i = 0; i < size; ++i) first_line_[size + i] = rests_[i].line;
        for (std::size_t i = size; i-- > 1;) first_line_[i] = std::min(first_line_[2 * i], first_line_[2 * i + 1]);
    }

    // Line number of the first services line holding key, or -1.
    std::int32_t find(std::string_view key) const {
        const auto begin = std::lower_bound(rests_.begin(), rests_.end(), key,
                                            [](const Rest& rest, std::string_view k) { return rest.text < k; });
        const auto end = std::upper_bound(begin, rests_.end(), key, [](std::string_view k, const Rest& rest) {
            return k < rest.text.substr(0, k.size());
        });
        return first_line_between(static_cast<std::size_t>(begin - rests_.begin()),
                                  static_cast<std::size_t>(end - rests_.begin()));
    }

    // The tsid of the transponder a matched line stands under; empty when there is none
    // above it or its id is not four characters.
    const std::string& tsid_for(std::int32_t number) const {
        static const std::string none;
        const std::int32_t transponder = transponder_of_line_[static_cast<std::size_t>(number)];
        return transponder < 0 ? none : tsids_[static_cast<std::size_t>(transponder)];
    }

private:
    struct Rest {
        std::string_view text;  // from one "SERVICE_ID=" to the line end, at most the longest key
        std::int32_t line;
    };

    // The smallest line number of rests_[lo, hi), -1 for an empty range.
    std::int32_t first_line_between(std::size_t lo, std::size_t hi) const {
        if (lo >= hi) return -1;
        std::int32_t first = std::numeric_limits<std::int32_t>::max();
        for (lo += rests_.size(), hi += rests_.size(); lo < hi; lo /= 2, hi /= 2) {
            if (lo % 2 == 1) first = std::min(first, first_line_[lo++]);
            if (hi % 2 == 1) first = std::min(first, first_line_[--hi]);
        }
        return first;
    }

    std::string upper_;  // the services uppercased; the rests point into it
    std::vector<std::int32_t> transponder_of_line_;  // index in tsids_ of the latest transponder at or above, -1 for none
    std::vector<std::string> tsids_;                  // by transponder line, in file order
    std::vector<Rest> rests_;                         // sorted by text
    std::vector<std::int32_t> first_line_;            // the tree of minimums over rests_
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
    return fill_bouquet_tsids(ui, ui, services, bouquets);
}

int fill_bouquet_tsids(Ui& progress, Ui& ui, std::string_view services, std::string& bouquets) {
    return guard_conversion(ui, [&] {
        // The keys first: the index need not compare further than the longest of them.
        struct Lookup {
            std::size_t from, end;
            std::string key;
        };
        std::vector<Lookup> lookups;
        std::size_t longest_key = 0;
        std::int32_t lines = 0;
        for (std::size_t from = 0, end; from < bouquets.size(); from = end, ++lines) {
            end = end_of_line(bouquets, from);
            std::string key = build_lookup_key(std::string_view(bouquets).substr(from, end - from));
            if (key.empty()) continue;
            longest_key = std::max(longest_key, key.size());
            lookups.push_back({from, end, std::move(key)});
        }
        ServicesIndex index;
        index.read(services, longest_key);
        for (Lookup& lookup : lookups) {
            const std::size_t from = lookup.from;
            const std::string_view line(bouquets.data() + from, lookup.end - from);
            std::string& key = lookup.key;
            set_status(progress, key);
            const std::int32_t match = index.find(key);
            if (match < 0) continue;
            key += "...FOUND";
            set_status(progress, key);
            const std::string& tsid = index.tsid_for(match);
            if (tsid.empty()) continue;
            set_status(progress, tsid);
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
        std::string services_read;
        std::optional<FileView> services_view;
        {
            auto file = open_reported(ui, services_path, OpenMode::binary_read, messages::input_not_opened);
            if (!file) {
                // Nothing can be filled, but the user still learns what is open.
                report_open_placeholders(ui, bouquets);
                return 0;
            }
            services_view = file->map();
            if (!services_view && !read_whole(*file, services_read)) {
                show_error(ui, messages::input_not_read);
                return 0;
            }
        }
        const std::string_view services = services_view ? services_view->bytes() : std::string_view(services_read);
        const std::int32_t open_before = count_open_placeholders(bouquets);
        // The lookups are shown as they happen, as the search's progress; the line count
        // and the box of open placeholders claim success, so they wait for the file.
        HeldReports held(ui);
        if (!fill_bouquet_tsids(ui, held, services, bouquets)) return 0;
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
