// Fills the tsid placeholders of a bouquets file in place, looking every channel up in a services file.
#include "revision/tsid_resolver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "convert/control_ids.h"
#include "convert/messages.h"
#include "convert/opening.h"
#include "platform/memory.h"
#include "revision/text_edit.h"

namespace quorvel {

namespace {

constexpr std::string_view placeholder = "tsid=\"????\"";
constexpr std::string_view transponder_marker = "transponder id=";
constexpr std::string_view key_start = "SERVICE_ID=";

// The case rule as a table: every byte a key is compared with passes through it.
constexpr std::array<unsigned char, 256> upper_table = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    table[0x81] = 0x9A;  // code page 437: ü, ä, ö
    table[0x84] = 0x8E;
    table[0x94] = 0x99;
    return table;
}();

void upper_into(const char* from, std::size_t size, char* to) {
    for (std::size_t i = 0; i < size; ++i) to[i] = static_cast<char>(upper_table[static_cast<unsigned char>(from[i])]);
}

// See tsid_of_transponder_line; a view into the line.
std::string_view tsid_in(std::string_view services_line) {
    const std::size_t at = find_text(transponder_marker, services_line);
    if (at == std::string_view::npos) return {};
    const std::string_view value = services_line.substr(at + transponder_marker.size());
    if (value.size() < 6 || value[0] != '"' || value[5] != '"') return {};
    const std::string_view tsid = value.substr(1, 4);
    return tsid.find('"') == std::string_view::npos ? tsid : std::string_view();
}

// The line ends of a text read front to back. The next line feed and the next carriage
// return are each looked for with memchr and kept until the lines pass them, so a file is
// split at memchr's speed whatever its line ends, instead of a test per byte.
class LineEnds {
public:
    explicit LineEnds(std::string_view text) : text_(text), next_lf_(find('\n', 0)), next_cr_(find('\r', 0)) {}

    // Where the line that begins at from ends: behind a line feed, or behind a carriage
    // return that no line feed follows, so files with CR alone as their line end are read
    // as lines. from only grows from call to call.
    std::size_t end_of_line(std::size_t from) {
        if (next_lf_ < from) next_lf_ = find('\n', from);
        if (next_cr_ < from) next_cr_ = find('\r', from);
        if (next_cr_ < next_lf_) return next_cr_ + 1 == next_lf_ && next_lf_ < text_.size() ? next_lf_ + 1 : next_cr_ + 1;
        return next_lf_ < text_.size() ? next_lf_ + 1 : text_.size();
    }

private:
    // The offset of the first c at or after from, the text's size when there is none.
    std::size_t find(char c, std::size_t from) const {
        const void* at = from < text_.size() ? std::memchr(text_.data() + from, c, text_.size() - from) : nullptr;
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text_.data()) : text_.size();
    }

    std::string_view text_;
    std::size_t next_lf_, next_cr_;
};

// The first placeholder at or after from. Found by its question marks, which are rare in
// a bouquets file, where its leading "t" would stop a search at every "tsid" and "sat".
std::size_t find_placeholder(std::string_view text, std::size_t from) {
    constexpr std::size_t marks_at = 6;  // the first '?' of tsid="????"
    for (std::size_t at = from + marks_at; at < text.size();) {
        const void* mark = std::memchr(text.data() + at, '?', text.size() - at);
        if (!mark) break;
        at = static_cast<std::size_t>(static_cast<const char*>(mark) - text.data());
        if (text.compare(at - marks_at, placeholder.size(), placeholder) == 0) return at - marks_at;
        ++at;
    }
    return std::string_view::npos;
}

// Lines holding a placeholder. A placeholder holds no line end, so each lies inside one
// line, and two lie in the same line exactly when no CR or LF stands between them.
std::int32_t count_open_placeholders(std::string_view bouquets) {
    std::int32_t open = 0;
    std::size_t previous = std::string_view::npos;
    for (std::size_t at = find_placeholder(bouquets, 0); at != std::string_view::npos;
         at = find_placeholder(bouquets, at + placeholder.size())) {
        if (previous == std::string_view::npos || std::memchr(bouquets.data() + previous, '\n', at - previous) ||
            std::memchr(bouquets.data() + previous, '\r', at - previous))
            ++open;
        previous = at;
    }
    return open;
}

void report_open_placeholders(Ui& ui, std::int32_t open) {
    if (open > 0) ui.show_message(format_text(messages::tsids_not_found, open), MessageIcon::information);
}

// The length of the lookup key of a bouquets line whose "serviceID=" begins rest. The key
// is cut one character behind the fourth double quote (or the end) of rest as it is,
// before "serviceID" grows to "service_id"; the leading "serviceID" alone fills that one
// character, so the cut is always where the key ends.
std::size_t lookup_key_size(std::string_view rest) {
    std::size_t quotes = 0;
    for (std::size_t at = rest.find('"'); at != std::string_view::npos; at = rest.find('"', at + 1))
        if (++quotes == 4) return at + 2;
    return rest.size() + 1;
}

// The lookup key of a bouquets line (see build_lookup_key) into key, whose room is kept
// from line to line; false, with key empty, when the line has no "serviceID=". The key's
// length is known first, so it is written in place, uppercased as it is copied, and only
// the part of the line it reaches is searched: a long line's tail is never looked at.
bool make_lookup_key(std::string_view line, std::string& key) {
    key.clear();
    const std::size_t from = find_text("serviceID=", line);
    if (from == std::string_view::npos) return false;
    constexpr std::string_view old_name = "serviceID", new_name = "SERVICE_ID";
    const std::string_view rest = line.substr(from);
    const std::size_t size = lookup_key_size(rest);
    key.resize(size);
    // Every piece copied is at least as long in the key, so no "serviceID" that starts at
    // or behind the key's length in rest reaches into the key.
    const std::string_view reach = rest.substr(0, size + old_name.size() - 1);
    std::size_t written = 0;
    auto take = [&](const char* piece, std::size_t piece_size) {
        piece_size = std::min(piece_size, size - written);
        upper_into(piece, piece_size, key.data() + written);
        written += piece_size;
    };
    for (std::size_t at = 0; written < size;) {
        const std::size_t next = reach.find(old_name, at);
        if (next == std::string_view::npos) {
            take(rest.data() + at, rest.size() - at);
            break;
        }
        take(rest.data() + at, next - at);
        take(new_name.data(), new_name.size());
        at = next + old_name.size();
    }
    key.resize(written);
    return true;
}

// Compares two texts as they are when uppercased, byte by byte as unsigned values, as
// string_view compares; from: a place up to which both are known to agree.
int compare_upper(std::string_view a, std::string_view b, std::size_t from = 0) {
    const std::size_t size = std::min(a.size(), b.size());
    for (std::size_t i = std::min(from, size); i < size; ++i) {
        const unsigned x = upper_table[static_cast<unsigned char>(a[i])];
        const unsigned y = upper_table[static_cast<unsigned char>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The first eight bytes behind "SERVICE_ID=", uppercased, big-endian and padded with
// zeros: most comparisons of keys and rests are settled by one comparison of integers, in
// the same order as the texts'.
constexpr std::size_t head_end = key_start.size() + 8;

std::uint64_t head_of(std::string_view text) {
    std::uint64_t head = 0;
    for (std::size_t at = key_start.size(); at < head_end; ++at)
        head = head << 8 | (at < text.size() ? upper_table[static_cast<unsigned char>(text[at])] : 0u);
    return head;
}

// Whether the uppercased text holds "SERVICE_ID=" at at. Only ASCII letters change case,
// so only these bytes in any case do.
bool holds_key_start(std::string_view text, std::size_t at) {
    if (text.size() - at < key_start.size()) return false;
    for (std::size_t i = 0; i < key_start.size(); ++i)
        if (upper_table[static_cast<unsigned char>(text[at + i])] != static_cast<unsigned char>(key_start[i])) return false;
    return true;
}

// A growing array whose blocks come in large pages where the system has them. Its bytes
// are all new memory, and on some virtual machines each small page's first touch costs
// more than filling it; one large page's fault brings in 512 of them.
template <typename T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    void push_back(const T& value) {
        if (size_ == capacity_) reserve(2 * capacity_ + 1);
        data()[size_++] = value;
    }
    T* data() { return reinterpret_cast<T*>(block_.get()); }
    const T* data() const { return reinterpret_cast<const T*>(block_.get()); }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }

    void reserve(std::size_t capacity) {
        if (capacity <= capacity_) return;
        if (capacity > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        std::size_t bytes = std::max<std::size_t>(capacity * sizeof(T), 64);
        // Past a few dozen small pages, one large page costs less to bring in.
        if (bytes >= large_page_size / 16) bytes = std::max(bytes, large_page_size);
        LargeBlock bigger = allocate_large_block(bytes);
        if (size_ > 0) std::memcpy(bigger.get(), block_.get(), size_ * sizeof(T));
        block_ = std::move(bigger);
        capacity_ = bytes / sizeof(T);
    }

private:
    LargeBlock block_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// The services file read once. A bouquets line matches the first services line, in file
// order, whose uppercased text contains its key; the index answers that without a scan.
//
// Every key begins with "SERVICE_ID=", so a line holds a key exactly when, at one of the
// places where the uppercased line holds "SERVICE_ID=", the line's rest from there begins
// with the key. Whatever the key's shape (up to its fourth double quote, up to its line
// end, cut short by a name that holds "serviceID"), it is such a beginning. Sorted, the
// rests that begin with one key stand together, so a key's candidates are one run found
// by binary search, and a tree over the sorted order gives the run's rest that comes
// first in the file.
//
// The rests are views into the services as they are, compared as if uppercased: an
// uppercased copy of the whole file would cost more, in memory first touched, than the
// few comparisons that the heads leave to the bytes.
class ServicesIndex {
public:
    struct Rest {
        std::uint64_t head;     // head_of(text)
        std::string_view text;  // from one "SERVICE_ID=" to the line end, at most the longest key
        std::int32_t transponder;  // index in tsids_ of the latest transponder at or above, -1 for none
        std::int32_t subtree;      // inner node i of the tree, kept in the i-th rest's spare bytes
    };

    // longest_key: no key looked up is longer, so the rests are compared no further than that.
    void read(std::string_view services, std::size_t longest_key) {
        // A services channel line is rarely shorter than this, and holds one place a key may begin.
        constexpr std::size_t usual_line = 64;
        rests_.reserve(services.size() / usual_line);
        LineEnds ends(services);
        std::int32_t transponder = -1;
        for (std::size_t from = 0, end; from < services.size(); from = end) {
            end = ends.end_of_line(from);
            // Tested on the line as read: the lowercase marker, before any uppercasing.
            const std::string_view line = services.substr(from, end - from);
            if (find_text(transponder_marker, line) != std::string_view::npos) {
                transponder = static_cast<std::int32_t>(tsids_.size());
                tsids_.push_back(tsid_in(line));
            }
            // "SERVICE_ID=" has its one underscore seventh, so each underscore names one
            // place to test.
            constexpr std::size_t underscore = 7;
            for (const char* at = static_cast<const char*>(std::memchr(line.data(), '_', line.size())); at;
                 at = static_cast<const char*>(std::memchr(at + 1, '_', line.data() + line.size() - at - 1))) {
                const auto place = static_cast<std::size_t>(at - line.data());
                if (place < underscore || !holds_key_start(line, place - underscore)) continue;
                const std::string_view rest = line.substr(place - underscore, longest_key);
                rests_.push_back({head_of(rest), rest, transponder, 0});
            }
        }
        std::sort(rests_.begin(), rests_.end(), [](const Rest& a, const Rest& b) {
            return a.head != b.head ? a.head < b.head : compare_upper(a.text, b.text, head_end) < 0;
        });
        // Every inner node holds the one of its two that comes first in the file.
        for (std::size_t i = rests_.size(); i-- > 1;) rests_[i].subtree = earlier(node(2 * i), node(2 * i + 1));
    }

    // A rest of the first services line holding key (uppercased), or null.
    const Rest* find(std::string_view key) const {
        // The heads compare the bytes behind "SERVICE_ID=", which every rest begins with.
        if (!key.starts_with(key_start)) return nullptr;
        const std::uint64_t head = head_of(key);
        const auto begin = std::lower_bound(rests_.begin(), rests_.end(), key, [head](const Rest& rest, std::string_view k) {
            return rest.head != head ? rest.head < head : compare_upper(rest.text, k, head_end) < 0;
        });
        // The run ends at the first rest whose beginning, as long as the key, sorts above
        // it; the head of such a beginning keeps only the bytes the key has.
        const std::size_t compared = std::min<std::size_t>(8, key.size() - key_start.size());
        const std::uint64_t mask = compared == 0 ? 0 : ~std::uint64_t{0} << (8 * (8 - compared));
        const auto end = std::partition_point(begin, rests_.end(), [&](const Rest& rest) {
            const std::uint64_t cut = rest.head & mask;
            return cut != head ? cut < head : compare_upper(rest.text.substr(0, key.size()), key, head_end) <= 0;
        });
        return first_between(static_cast<std::size_t>(begin - rests_.begin()),
                             static_cast<std::size_t>(end - rests_.begin()));
    }

    // The tsid of the transponder a matched line stands under; empty when there is none
    // above it or its id is not four characters.
    std::string_view tsid_for(const Rest& rest) const {
        return rest.transponder < 0 ? std::string_view() : tsids_[static_cast<std::size_t>(rest.transponder)];
    }

private:
    // Of two rests, the one nearer the start of the file, and so in the earlier line (or
    // in the same line, under the same transponder).
    std::int32_t earlier(std::int32_t a, std::int32_t b) const {
        return rests_[static_cast<std::size_t>(b)].text.data() < rests_[static_cast<std::size_t>(a)].text.data() ? b : a;
    }

    // The tree over the sorted rests: node size() + i is the leaf of rests_[i], node i
    // below size() an inner node over nodes 2i and 2i + 1. Each names the rest of its
    // leaves that comes first in the file.
    std::int32_t node(std::size_t i) const {
        return i >= rests_.size() ? static_cast<std::int32_t>(i - rests_.size()) : rests_[i].subtree;
    }

    // The rest of rests_[lo, hi) nearest the start of the file, null for an empty range.
    const Rest* first_between(std::size_t lo, std::size_t hi) const {
        if (lo >= hi) return nullptr;
        std::int32_t first = node(lo + rests_.size());
        for (lo += rests_.size(), hi += rests_.size(); lo < hi; lo /= 2, hi /= 2) {
            if (lo % 2 == 1) first = earlier(first, node(lo++));
            if (hi % 2 == 1) first = earlier(first, node(--hi));
        }
        return &rests_[static_cast<std::size_t>(first)];
    }

    LargeArray<std::string_view> tsids_;  // by transponder line, in file order; views into the services
    LargeArray<Rest> rests_;              // sorted by their uppercased text
};

// The update on memory; open: the placeholders it leaves open, which it also reports.
int fill_tsids(Ui& progress, Ui& ui, std::string_view services, std::span<char> bouquets, std::int32_t& open) {
    return guard_conversion(ui, [&] {
        const std::string_view text(bouquets.data(), bouquets.size());
        // The lines and the longest key first: the index need not compare further than
        // that. Each key is made again when it is looked up, in one buffer.
        std::size_t longest_key = 0;
        std::int32_t lines = 0;
        {
            LineEnds ends(text);
            for (std::size_t from = 0, end; from < bouquets.size(); from = end, ++lines) {
                end = ends.end_of_line(from);
                const std::string_view line = text.substr(from, end - from);
                const std::size_t at = find_text("serviceID=", line);
                if (at != std::string_view::npos) longest_key = std::max(longest_key, lookup_key_size(line.substr(at)));
            }
        }
        ServicesIndex index;
        if (longest_key > 0) index.read(services, longest_key);
        std::string key, found;
        LineEnds ends(text);
        for (std::size_t from = 0, end; from < bouquets.size(); from = end) {
            end = ends.end_of_line(from);
            if (!make_lookup_key(text.substr(from, end - from), key)) continue;
            set_status(progress, key);
            const ServicesIndex::Rest* match = index.find(key);
            if (!match) continue;
            found.assign(key).append("...FOUND");
            set_status(progress, found);
            const std::string_view tsid = index.tsid_for(*match);
            if (tsid.empty()) continue;
            set_status(progress, tsid);
            // Only placeholders are filled: "????" elsewhere, as in a name, is the user's
            // text. Four characters take the place of four, so the file keeps its length.
            const std::string_view line = text.substr(0, end);
            for (std::size_t at = find_placeholder(line, from); at != std::string_view::npos;
                 at = find_placeholder(line, at + placeholder.size()))
                std::memcpy(bouquets.data() + at + 6, tsid.data(), 4);
        }
        set_status(ui, format_text(messages::lines_converted, lines));
        open = count_open_placeholders(text);
        report_open_placeholders(ui, open);
        return 1;
    });
}

// The bouquets file's bytes, changed in place. A file of known size is read in one piece
// into a large block: a string would be zero-filled first, a second touch of every page.
class BouquetsBytes {
public:
    // False on a read error.
    bool read(File& file) {
        const long long expected = file.size();
        if (expected > 0 && static_cast<unsigned long long>(expected) < SIZE_MAX) {
            // One byte more than the size finds the end at once.
            const auto room = static_cast<std::size_t>(expected) + 1;
            block_ = allocate_large_block(room);
            size_ = file.read(block_.get(), room);
            if (size_ < room) return !file.has_error();
            // The file grew meanwhile: what was read goes first, the rest follows in a string.
            spill_.assign(reinterpret_cast<const char*>(block_.get()), size_);
            block_.reset();
        }
        return read_whole(file, spill_);
    }

    std::span<char> bytes() {
        return block_ ? std::span<char>(reinterpret_cast<char*>(block_.get()), size_) : std::span<char>(spill_);
    }
    std::string_view text() { return {bytes().data(), bytes().size()}; }

private:
    LargeBlock block_;
    std::size_t size_ = 0;
    std::string spill_;  // where the size is not known, or the file outgrew it
};

}  // namespace

std::string& to_upper_text(std::string& text) {
    upper_into(text.data(), text.size(), text.data());
    return text;
}

std::string build_lookup_key(std::string_view bouquets_line) {
    std::string key;
    make_lookup_key(bouquets_line, key);
    return key;
}

std::string tsid_of_transponder_line(std::string_view services_line) { return std::string(tsid_in(services_line)); }

int fill_bouquet_tsids(Ui& ui, std::string_view services, std::string& bouquets) {
    return fill_bouquet_tsids(ui, ui, services, bouquets);
}

int fill_bouquet_tsids(Ui& progress, Ui& ui, std::string_view services, std::string& bouquets) {
    std::int32_t open = 0;
    return fill_tsids(progress, ui, services, bouquets, open);
}

void resolve_bouquet_tsids(Ui& ui, const std::string& services_path, const std::string& bouquets_path) {
    guard_conversion(ui, [&] {
        BouquetsBytes bouquets;
        {
            // Opened for update although it is replaced whole: the file must exist and be
            // writable, as before the update wrote into it in place.
            auto file = open_reported(ui, bouquets_path, OpenMode::binary_update, messages::output_not_opened);
            if (!file) return 0;
            if (!bouquets.read(*file)) {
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
                report_open_placeholders(ui, count_open_placeholders(bouquets.text()));
                return 0;
            }
            services_view = file->map();
            if (!services_view && !read_whole(*file, services_read)) {
                show_error(ui, messages::input_not_read);
                return 0;
            }
        }
        const std::string_view services = services_view ? services_view->bytes() : std::string_view(services_read);
        const std::int32_t open_before = count_open_placeholders(bouquets.text());
        // The lookups are shown as they happen, as the search's progress; the line count
        // and the box of open placeholders claim success, so they wait for the file.
        HeldReports held(ui);
        std::int32_t open_after = 0;
        if (!fill_tsids(ui, held, services, bouquets.bytes(), open_after)) return 0;
        // Every fill closes a placeholder; a file with none filled is not rewritten.
        if (open_after != open_before) {
            if (!output->write_bytes(bouquets.text())) {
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
