// The lamedb reader: version 4 and 5 in one pass over the bytes, every value through enigma2's tables.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "enigma2/codes.h"
#include "enigma2/enigma2.h"

namespace quorvel {

namespace {

constexpr std::string_view header = "eDVB services /";

// The next line end from at, or none before end. Lines are a few dozen bytes: a library
// search costs more to set up than this scan takes.
const char* find_line_end(const char* at, const char* end) {
#if defined(__SSE2__)
    const __m128i line_end = _mm_set1_epi8('\n');
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_end)))
            return at + std::countr_zero(static_cast<unsigned>(found));
    }
#endif
    return static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
}

// One line of the bytes at a time, without its line end; a CR before the LF is dropped,
// though enigma2 itself would not read such a file. The bytes may be a part of the file's,
// whose lines are then numbered from its start.
class Lines {
public:
    Lines(std::string_view bytes, const FileView* view) : bytes_(bytes), view_(view) {
        if (view_) offset_ = forgotten_ = static_cast<std::size_t>(bytes_.data() - view_->bytes().data());
    }

    bool next(std::string_view& line) {
        if (at_ >= bytes_.size()) return false;
        const char* start = bytes_.data() + at_;
        // The bytes come from the system's cache in pages the processor does not see ahead across.
        __builtin_prefetch(start + 1024);
        const char* end = find_line_end(start, bytes_.data() + bytes_.size());
        std::size_t length = end ? static_cast<std::size_t>(end - start) : bytes_.size() - at_;
        terminated_ = end != nullptr;
        at_ += length + (end ? 1 : 0);
        if (length > 0 && start[length - 1] == '\r') --length;
        line = {start, length};
        ++number_;
        // Only the bytes of this part are let go: another thread may be reading its neighbour.
        constexpr std::size_t forget_every = std::size_t{8} << 20;
        if (view_ && offset_ + at_ - forgotten_ >= forget_every)
            forgotten_ = view_->forget_range(forgotten_, offset_ + at_);
        return true;
    }
    int number() const { return number_; }
    bool terminated() const { return terminated_; }
    std::size_t at() const { return at_; }  // where the next line starts

private:
    std::string_view bytes_;
    const FileView* view_;
    std::size_t offset_ = 0;  // of the bytes in the view
    std::size_t forgotten_ = 0;
    std::size_t at_ = 0;
    int number_ = 0;
    bool terminated_ = true;
};

// Splits text at separator into at most N parts; the count of parts, or N + 1 where there are more.
// The fields are a few bytes each: a plain scan beats a library search per field.
template <std::size_t N>
std::size_t split(std::string_view text, char separator, std::array<std::string_view, N>& parts) {
    std::size_t count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != separator) continue;
        if (count == N) return N + 1;
        parts[count++] = text.substr(start, i - start);
        start = i + 1;
    }
    return count;
}

// Where the next separator stands, or the end.
std::size_t find_plain(std::string_view text, char separator) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == separator) return i;
    return std::string_view::npos;
}

constexpr std::array<signed char, 256> hex_digits = [] {
    std::array<signed char, 256> digits{};
    for (int c = 0; c < 256; ++c)
        digits[c] = c >= '0' && c <= '9'   ? static_cast<signed char>(c - '0')
                    : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                    : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                                           : -1;
    return digits;
}();

int hex_digit(char c) { return hex_digits[static_cast<unsigned char>(c)]; }

// The value of the hexadecimal digits text begins with, and in used how many there are;
// none where there is no digit or the value is beyond 32 bits. enigma2 reads its
// hexadecimal values with scanf, so any width is fine where the value fits: leading zeros
// may pad it, and past them nine digits are too many.
[[gnu::always_inline]] inline std::optional<std::uint32_t> leading_hex(std::string_view text, std::size_t& used) {
    std::uint64_t value = 0;
    int significant = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) break;
        if ((value == 0 && digit == 0) || ++significant > 8) continue;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    used = i;
    if (i == 0 || significant > 8) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// text whole as a hexadecimal value up to largest.
[[gnu::always_inline]] inline std::optional<std::uint32_t> parse_hex(std::string_view text, std::uint32_t largest) {
    std::size_t used;
    const auto value = leading_hex(text, used);
    if (!value || used != text.size() || *value > largest) return std::nullopt;
    return value;
}

[[gnu::always_inline]] inline std::optional<std::int64_t> parse_decimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// What one "%d" of scanf takes from at: blanks, a sign, digits. False where no digit stands
// there; the value saturates past what a line can sensibly hold, and is refused after.
bool scan_decimal(const char*& at, const char* end, std::int64_t& value) {
    const char* p = at;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    const char* digits = p;
    std::int64_t number = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (number < (std::int64_t{1} << 40)) number = number * 10 + (*p - '0');
    if (p == digits) return false;
    value = negative ? -number : number;
    at = p;
    return true;
}

// Up to N numbers at colons from the start of text, as one scanf of "%d:%d:..." takes
// them: it stops at the first field that is no number and ignores the rest of the text.
template <std::size_t N>
std::size_t scan_fields(std::string_view text, std::span<std::int64_t, N> values) {
    const char* at = text.data();
    const char* const end = at + text.size();
    std::size_t count = 0;
    while (count < N) {
        if (count > 0) {
            if (at == end || *at != ':') break;
            ++at;
        }
        if (!scan_decimal(at, end, values[count])) break;
        ++count;
    }
    return count;
}

// enigma2's gold code for a root code: the place of root in the sequence the gold codes
// index, 0 for a root outside it. The sequence is walked once, for every root code at once:
// a list of many root-coded transponders would otherwise walk it for each.
std::uint32_t root_to_gold(std::uint32_t root) {
    static const std::vector<std::uint32_t> gold_of = [] {
        std::vector<std::uint32_t> table(0x40000, UINT32_MAX);
        std::uint32_t x = 1;
        for (std::uint32_t gold = 0; gold < 0x3FFFF; ++gold) {
            if (table[x] == UINT32_MAX) table[x] = gold;
            x = (((x ^ (x >> 7)) & 1) << 17) | (x >> 1);
        }
        for (std::uint32_t& gold : table)
            if (gold == UINT32_MAX) gold = 0;
        return table;
    }();
    return root > 0x3FFFF ? 0 : gold_of[root];
}

std::uint64_t transponder_key(std::uint32_t name_space, std::uint32_t tsid, std::uint32_t onid) {
    return std::uint64_t{name_space} << 32 | tsid << 16 | onid;
}

std::string position_name(int position) {
    const int tenths = position < 0 ? -position : position;
    return format_text("%d.%d%c", tenths / 10, tenths % 10, position < 0 ? 'W' : 'E');
}

// namespace:tsid:onid, enigma2's key of a transponder; what is wrong with it, or none.
const char* parse_key(std::span<const std::string_view, 3> ids, std::uint64_t& key) {
    const auto name_space = parse_hex(ids[0], UINT32_MAX);
    const auto tsid = parse_hex(ids[1], 0xFFFF);
    const auto onid = parse_hex(ids[2], 0xFFFF);
    if (!name_space) return "the namespace is not a 32-bit hexadecimal number";
    if (!tsid) return "the tsid is not a 16-bit hexadecimal number";
    if (!onid) return "the onid is not a 16-bit hexadecimal number";
    key = transponder_key(*name_space, *tsid, *onid);
    return nullptr;
}

// What a transponder line gives besides the model's values.
struct ReadTransponder {
    std::uint64_t key = 0;
    std::uint32_t network = 0;
    bool atsc = false;
};

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextIndex = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;

// The services of one part of a lamedb, read on their own: a large file is read in as many
// parts as there are processors, side by side, and the parts are joined in file order. The
// first part reads into the model itself; the others into a store of their own, whose
// names and side texts are moved into the model when they are joined. A part reads from
// its start to the end of the file, stopping at the first service that starts at or past
// where the next part starts; its line numbers count from its start.
class ServiceReader {
public:
    // A part of about part_bytes; the model's store, where the part reads into it, gets room
    // for the whole file's names, since the other parts' are copied onto them.
    ServiceReader(ChannelModel& model, std::string_view bytes, const FileView* view, std::size_t part_bytes,
                  std::size_t whole_bytes, bool own_store)
        : lines_(bytes, view), store_(own_store ? own_ : model) {
        // Room for about what is read, so that the arrays need not move while they fill.
        services_.reserve(part_bytes / 64);
        keys_.reserve(part_bytes / 64);
        const std::size_t store_bytes = own_store ? part_bytes : whole_bytes;
        store_.text.reserve(store_.text.size() + store_bytes / 5);
        store_.extras.reserve(part_bytes / 64);
        store_.side_texts.reserve(store_.side_texts.size() + store_bytes / 128);
    }

    // Version 4's services block, or a part of it that starts at a service: three lines a
    // service, up to "end" or a service at stop or past it. The last part alone may run out
    // before "end". Version 5's lines up to stop: the services are read, the transponders kept
    // for the model to read in file order after.
    bool read(int version, std::size_t stop, bool last) {
        return version == 4 ? read_version4(stop, last) : read_version5(stop);
    }

    // Where this part failed: its line (INT_MAX for a file cut off, which only the end can be)
    // and what was wrong; no line where it did not.
    int error_line = 0;
    std::string error;
    bool ended = false;  // met the services' "end" line
    std::vector<std::pair<int, std::string_view>> transponder_lines;
    int line_base = 0;  // the file's line number before the part's first line

    Lines lines_;
    ModelVector<Service> services_;
    ModelVector<std::uint64_t> keys_;
    ChannelModel own_;
    ChannelModel& store_;
    TextIndex providers_;
    std::uint32_t text_base = 0;   // where the part's names begin in the model's store
    std::uint32_t extra_base = 0;  // where its side records begin in the model's
    std::vector<std::uint32_t> moved_side_texts;  // where its side texts are in the model's

private:
    bool read_version4(std::size_t stop, bool last);
    bool read_version5(std::size_t stop);
    bool fail(int line, std::string what) {
        error_line = line;
        error = std::move(what);
        return false;
    }
    bool cut_off(const char* message) { return fail(INT_MAX, message); }
    bool quick_service_line(std::string_view text, Service& service, std::uint64_t& key);
    bool service_line(std::string_view text, int line, Service& service, std::uint64_t& key);
    void service_items(std::string_view items);
    std::uint32_t side_text(std::string_view text, bool share);
    // A value of the service being read, kept aside until it is whole: its side record is
    // made once, and only where it has one.
    void set(Field field, std::uint32_t value) {
        extra_.values[index_in_level(field) - 2] = value;
        has_extra_ = true;
    }
    void finish_service(Service service, std::uint64_t key) {
        if (has_extra_) {
            service.extra = static_cast<std::uint32_t>(store_.extras.size());
            store_.extras.push_back(extra_);
            extra_ = ServiceExtra();
            has_extra_ = false;
        }
        services_.push_back(service);
        keys_.push_back(key);
    }

    std::string last_rest_;
    std::uint32_t last_rest_index_ = no_value;
    std::string rest_;
    ServiceExtra extra_;
    bool has_extra_ = false;
};

constexpr const char* services_cut_off = "ends inside its services, before their end line: it is cut off.";

std::uint32_t ServiceReader::side_text(std::string_view text, bool share) {
    if (share) {
        const auto found = providers_.find(text);
        if (found != providers_.end()) return found->second;
    }
    const auto index = static_cast<std::uint32_t>(store_.side_texts.size());
    store_.side_texts.push_back(share ? store_.store_kept(text, true) : store_.store(text));
    if (share) providers_.emplace(std::string(text), index);
    return index;
}

// The common service line in one pass: hexadecimal ids and plain decimal numbers, nothing
// else. False for anything unusual, which is read field by field to name what is wrong.
bool ServiceReader::quick_service_line(std::string_view text, Service& service, std::uint64_t& key) {
    const char* at = text.data();
    const char* const end = at + text.size();
    const auto hex = [&](std::uint32_t largest, std::uint32_t& value) {
        std::size_t used;
        const auto number = leading_hex(std::string_view(at, static_cast<std::size_t>(end - at)), used);
        at += used;
        value = number.value_or(0);
        return number && *number <= largest;
    };
    const auto decimal = [&](std::uint64_t& value) {
        value = 0;
        const char* start = at;
        for (; at < end && *at >= '0' && *at <= '9'; ++at)
            if (at - start == 12) return false;
            else value = value * 10 + static_cast<unsigned>(*at - '0');
        return at != start;
    };
    const auto colon = [&] { return at < end && *at++ == ':'; };
    std::uint32_t sid, name_space, tsid, onid, source;
    std::uint64_t type, number;
    if (!(hex(0xFFFF, sid) && colon() && hex(UINT32_MAX, name_space) && colon() && hex(0xFFFF, tsid) && colon() &&
          hex(0xFFFF, onid) && colon() && decimal(type) && type <= 0xFFFF && colon() && decimal(number)))
        return false;
    const bool has_source = at != end;
    if (has_source && !(colon() && hex(0xFFFF, source) && at == end)) return false;
    service.service_id = sid;
    service.service_type = static_cast<std::uint32_t>(type);
    key = transponder_key(name_space, tsid, onid);
    if (has_source) set(Field::source_id, source);
    return true;
}

// sid:ns:tsid:onid:type:number[:source_id]; enigma2 needs the first six, reads them with
// one scanf and ignores what follows the seventh, or a seventh that is no number.
bool ServiceReader::service_line(std::string_view text, int line, Service& service, std::uint64_t& key) {
    if (quick_service_line(text, service, key)) return true;
    std::array<std::string_view, 8> parts;
    const std::size_t count = std::min(split(text, ':', parts), parts.size());
    if (count < 6) return fail(line, "the service line does not parse");
    const auto sid = parse_hex(parts[0], 0xFFFF);
    if (!sid) return fail(line, "the service id is not a 16-bit hexadecimal number");
    if (const char* wrong = parse_key(std::span(parts).subspan<1, 3>(), key)) return fail(line, wrong);
    const auto type = parse_decimal(parts[4]);
    if (!type || *type < 0 || *type > 0xFFFF) return fail(line, "the service type is not a number");
    const char* at = parts[5].data();
    std::int64_t number;
    if (!scan_decimal(at, parts[5].data() + parts[5].size(), number))
        return fail(line, "the service line does not parse");
    service.service_id = *sid;
    service.service_type = static_cast<std::uint32_t>(*type);
    std::size_t used = 0;
    const auto source = count >= 7 && at == parts[5].data() + parts[5].size() ? leading_hex(parts[6], used)
                                                                               : std::nullopt;
    if (source) set(Field::source_id, *source);
    return true;
}

// The items of a service's third line (version 5: the rest of its line), "X:value" at commas.
void ServiceReader::service_items(std::string_view items) {
    // The very first lamedbs held the provider alone.
    if (items.size() >= 2 && items[1] != ':') {
        set(Field::provider, side_text(items, true));
        return;
    }
    std::uint32_t cache[6] = {no_value, no_value, no_value, no_value, no_value, no_value};
    rest_.clear();
    // Kept as written, but for control codes, which would break the line they are written back into.
    const auto keep = [&](std::string_view item) {
        if (!rest_.empty()) rest_ += ',';
        for (char c : item)
            if (static_cast<unsigned char>(c) >= 0x20) rest_ += c;
    };
    // A cache item as lamedb5 writes it: the index in two digits, the value in unpadded hex.
    const auto keep_cache = [&](std::string_view letter, std::int64_t index, std::uint32_t value) {
        if (!rest_.empty()) rest_ += ',';
        rest_ += letter;
        if (index >= 0) {
            rest_ += static_cast<char>('0' + index / 10);
            rest_ += static_cast<char>('0' + index % 10);
        }
        char digits[8];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value != 0);
        while (count > 0) rest_ += digits[--count];
    };
    // Where the item ends: the next comma from at on, or the end.
    const auto comma_from = [&](std::size_t at) {
        const std::size_t comma = find_plain(items.substr(at), ',');
        return comma == std::string_view::npos ? items.size() : at + comma;
    };
    // A hexadecimal value from at to the item's end, read in the same pass that finds the
    // end: where the item ends, and the value where the item holds one.
    const auto hex_item = [&](std::size_t at, std::optional<std::uint32_t>& value) {
        std::size_t used;
        value = leading_hex(items.substr(at), used);
        if (at + used == items.size() || items[at + used] == ',') return at + used;
        value.reset();
        return comma_from(at + used);
    };
    while (!items.empty()) {
        // enigma2 stops at the first item that is no "X:".
        if (items.size() < 2 || items[0] == ',' || items[1] != ':') break;
        std::optional<std::uint32_t> number;
        std::size_t end = items.size();
        const auto item = [&] { return items.substr(0, end); };
        switch (items[0]) {
        case 'p': {
            end = comma_from(2);
            if (end > 2) set(Field::provider, side_text(items.substr(2, end - 2), true));
            break;
        }
        case 'f':
            end = hex_item(2, number);
            if (number) set(Field::service_flags, *number);
            else keep(item());
            break;
        case 'c': {
            // The index is two decimal digits, a sign no part of it.
            const bool digits =
                items.size() >= 4 && items[2] >= '0' && items[2] <= '9' && items[3] >= '0' && items[3] <= '9';
            if (digits) {
                end = hex_item(4, number);
            } else {
                end = comma_from(2);
            }
            const int index = digits ? (items[2] - '0') * 10 + (items[3] - '0') : -1;
            if (!number) {
                keep(item());
            } else if (index < 6) {
                cache[index] = *number;
            } else {
                keep_cache("c:", index, *number);
            }
            break;
        }
        case 'C':
            end = hex_item(2, number);
            if (number) keep_cache("C:", -1, *number);
            else keep(item());
            break;
        default:
            end = comma_from(2);
            keep(item());
        }
        items = end >= items.size() ? std::string_view() : items.substr(end + 1);
    }
    if (cache[0] != no_value) set(Field::video_pid, cache[0]);
    if (cache[1] != no_value || cache[4] != no_value)
        set(Field::audio_pid, cache[1] != no_value ? cache[1] : cache[4]);
    if (cache[2] != no_value) set(Field::teletext_pid, cache[2]);
    if (cache[3] != no_value) set(Field::pcr_pid, cache[3]);
    if (cache[4] != no_value) set(Field::ac3_pid, cache[4]);
    if (cache[5] != no_value) {
        if (const auto type = model_code(Enigma2Table::video_type, cache[5])) {
            set(Field::video_type, *type);
        } else {
            // A video type zapit cannot name still goes back into enigma2's cache.
            std::string others = std::move(rest_);
            rest_.clear();
            keep_cache("c:", 5, cache[5]);
            if (!others.empty()) rest_ += ',' + others;
        }
    }
    if (rest_.empty()) return;
    // Neighbouring services often carry the same CA ids; they share one text.
    if (last_rest_index_ == no_value || rest_ != last_rest_) {
        last_rest_index_ = side_text(rest_, false);
        last_rest_ = rest_;
    }
    set(Field::cache_rest, last_rest_index_);
}

bool ServiceReader::read_version4(std::size_t stop, bool last) {
    Lines& lines = lines_;
    std::string_view text;
    for (;;) {
        if (lines.at() >= stop) return true;
        if (!lines.next(text)) return last ? cut_off(services_cut_off) : true;
        if (text == "end") {
            ended = true;
            return true;
        }
        Service service;
        std::uint64_t key;
        if (!service_line(text, lines.number(), service, key)) return false;
        if (!lines.next(text)) return cut_off(services_cut_off);
        service.name = store_.store_kept(text, true);
        if (!lines.next(text)) return cut_off(services_cut_off);
        service_items(text);
        finish_service(service, key);
    }
}

bool ServiceReader::read_version5(std::size_t stop) {
    Lines& lines = lines_;
    std::string_view text;
    while (lines.at() < stop && lines.next(text)) {
        if (text.size() < 2 || text[1] != ':' || (text[0] != 't' && text[0] != 's')) continue;
        const int line = lines.number();
        if (!lines.terminated()) return cut_off("ends inside a line: it is cut off.");
        if (text[0] == 't') {
            transponder_lines.emplace_back(line, text);
            continue;
        }
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos) return fail(line, "the line does not parse");
        Service service;
        std::uint64_t key;
        if (!service_line(text.substr(2, comma - 2), line, service, key)) return false;
        // The name runs to the next quote: quotes in names are not escaped, so one ends it.
        std::string_view tail = text.substr(comma + 1);
        if (tail.empty() || tail.front() != '"') return fail(line, "the service name is not quoted");
        const std::size_t close = tail.find('"', 1);
        if (close == std::string_view::npos) return fail(line, "the service name is not closed");
        service.name = store_.store_kept(tail.substr(1, close - 1), true);
        tail.remove_prefix(close + 1);
        if (!tail.empty() && tail.front() == ',') tail.remove_prefix(1);
        service_items(tail);
        finish_service(service, key);
    }
    return true;
}

// Runs work(k) for every k below count on as many threads as there are processors, this one
// among them, where the system gives them; what a part throws is thrown here once all ended.
void run_parts(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::vector<std::exception_ptr> thrown(count);
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers = std::min(count, processors);
    // Worker w takes parts w, w + workers, ...
    const auto share = [&](std::size_t w, std::size_t step) {
        for (std::size_t k = w; k < count; k += step) {
            try {
                work(k);
            } catch (...) {
                thrown[k] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    std::size_t started = 1;
    for (; started < workers; ++started) {
        try {
            threads.emplace_back(share, started, workers);
        } catch (const std::system_error&) {
            break;  // no more threads to be had
        }
    }
    for (std::size_t w = started; w < workers; ++w) share(w, workers);  // the shares no thread took
    share(0, workers);
    for (std::thread& thread : threads) thread.join();
    for (const std::exception_ptr& exception : thrown)
        if (exception) std::rethrow_exception(exception);
}

// A line as version 4 gives a service's first one: six fields or more of hexadecimal digits
// (the decimals among them) at colons.
bool looks_like_service_line(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t fields = 1;
    bool empty_field = true;
    for (const char c : line) {
        if (c == ':') {
            if (empty_field) return false;
            ++fields;
            empty_field = true;
        } else if (hex_digit(c) >= 0 || c == '-') {
            empty_field = false;
        } else {
            return false;
        }
    }
    return !empty_field && fields >= 6;
}

// Where the parts of bytes begin: the first at 0, the others at a line start near an even
// share of the bytes each; for version 4, a line that looks like a service's first line, as
// do the lines three and six on. That is a guess, which the reading proves: the part before
// must end just there. One part for small files and one processor; parts of part_size where
// one is given.
std::vector<std::size_t> part_starts(std::string_view bytes, int version, std::size_t part_size) {
    constexpr std::size_t least_part = std::size_t{2} << 20;
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count =
        part_size != 0 ? (bytes.size() + part_size - 1) / part_size
                       : std::min({processors, std::size_t{8}, std::max<std::size_t>(1, bytes.size() / least_part)});
    std::vector<std::size_t> starts{0};
    const auto line_after = [&](std::size_t at) {
        const std::size_t end = bytes.find('\n', at);
        return end == std::string_view::npos ? bytes.size() : end + 1;
    };
    const auto line_at = [&](std::size_t at) { return bytes.substr(at, line_after(at) - at); };
    for (std::size_t k = 1; k < count; ++k) {
        const std::size_t mark = part_size != 0 ? part_size * k : bytes.size() / count * k;
        std::size_t at = line_after(mark - 1);
        if (version == 4) {
            // A service's three lines, three times over, from one of the next lines.
            constexpr int tries = 12;
            bool found = false;
            for (int t = 0; t < tries && at < bytes.size() && !found; ++t) {
                found = true;
                std::size_t record = at;
                for (int r = 0; r < 3 && found; ++r) {
                    found = record < bytes.size() && looks_like_service_line(line_at(record));
                    record = line_after(line_after(line_after(record)));
                }
                if (!found) at = line_after(at);
            }
            if (!found) continue;
        }
        if (at >= bytes.size() || at <= starts.back()) continue;
        starts.push_back(at);
    }
    return starts;
}

class LamedbReader {
public:
    LamedbReader(std::string_view file_name, const ScanFileNames& names, ChannelModel& model, ReceiverCounts& counts,
                 std::string& error, std::size_t part_size)
        : file_name_(file_name), names_(names), model_(model), counts_(counts), error_(error), part_size_(part_size) {}

    bool read(std::string_view bytes, const FileView* view);

private:
    bool fail(int line, const char* what) {
        error_ = format_text("ERROR:\r\n\r\n'%.*s', line %d: %s", static_cast<int>(file_name_.size()),
                             file_name_.data(), line, what);
        return false;
    }
    bool fail_plain(const char* what) {
        error_ = format_text("ERROR:\r\n\r\n'%.*s' %s", static_cast<int>(file_name_.size()), file_name_.data(), what);
        return false;
    }

    bool read_transponders(Lines& lines);
    bool read_services(std::string_view bytes, int first_line, int version, const FileView* view);
    bool transponder_key_line(std::string_view text, int line, std::uint64_t& key);
    bool transponder_line(std::string_view text, int line);
    bool transponder_data(std::string_view data, int line, std::uint64_t key);
    std::uint32_t network_for(NetworkKind kind, int position, std::uint32_t frequency);
    void place_part(ServiceReader& part, std::size_t& text_size, std::size_t& extras_size);
    void join(ServiceReader& part);
    void place();

    std::string_view file_name_;
    const ScanFileNames& names_;
    ChannelModel& model_;
    ReceiverCounts& counts_;
    std::string& error_;
    std::size_t part_size_;

    std::size_t first_network_ = 0;
    std::uint32_t networks_ = 0;
    std::uint32_t last_sat_ = UINT32_MAX;
    int last_sat_position_ = 0;
    std::unordered_map<int, std::uint32_t> sat_networks_;
    std::vector<std::pair<std::string_view, std::uint32_t>> named_networks_[2];  // terrestrial, cable
    int placeholders_[2] = {0, 0};

    ModelVector<Transponder> transponders_;
    ModelVector<ReadTransponder> transponder_keys_;
    std::vector<std::unique_ptr<ServiceReader>> parts_;  // those the reading reached, in file order
};

std::uint32_t LamedbReader::network_for(NetworkKind kind, int position, std::uint32_t frequency) {
    if (kind == NetworkKind::sat) {
        if (last_sat_ != UINT32_MAX && last_sat_position_ == position) return last_sat_;
        auto [it, added] = sat_networks_.try_emplace(position, networks_);
        if (added) {
            Network network;
            network.kind = kind;
            network.set(Field::position, static_cast<std::uint32_t>(position));
            std::string_view name;
            for (const auto& [at, sat_name] : names_.satellites)
                if (at == position) name = sat_name;
            network.name = name.empty() ? model_.store(position_name(position)) : model_.store(name);
            model_.networks.push_back(network);
            ++networks_;
        }
        last_sat_ = it->second;
        last_sat_position_ = position;
        return it->second;
    }
    const bool cable = kind == NetworkKind::cable;
    std::string_view name = cable ? "Cable" : "Terrestrial";
    for (const FrequencyName& listed : cable ? names_.cables : names_.terrestrials)
        if (listed.frequency == frequency) {
            name = listed.name;
            break;
        }
    auto& named = named_networks_[cable];
    for (const auto& [known, index] : named)
        if (known == name) return index;
    Network network;
    network.kind = kind;
    // zapit's placeholder positions, which its own cables.xml and terrestrial.xml use.
    network.set(Field::position, static_cast<std::uint32_t>((cable ? 0xF01 : 0xE11) + placeholders_[cable]++));
    network.name = model_.store(name);
    model_.networks.push_back(network);
    named.emplace_back(name, networks_);
    return networks_++;
}

bool LamedbReader::transponder_key_line(std::string_view text, int line, std::uint64_t& key) {
    std::array<std::string_view, 3> parts;
    if (split(text, ':', parts) != 3) return fail(line, "the transponder line does not parse");
    if (const char* wrong = parse_key(parts, key)) return fail(line, wrong);
    return true;
}

// Version 5's t: line: the key, a comma, the data.
bool LamedbReader::transponder_line(std::string_view text, int line) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return fail(line, "the line does not parse");
    std::uint64_t key;
    return transponder_key_line(text.substr(2, comma - 2), line, key) &&
           transponder_data(text.substr(comma + 1), line, key);
}
// The line after the key: s, c, t or a, a separator (a space in version 4, a colon in 5), the
// colon-separated decimals.
bool LamedbReader::transponder_data(std::string_view data, int line, std::uint64_t key) {
    while (!data.empty() && (data.front() == '\t' || data.front() == ' ')) data.remove_prefix(1);
    if (data.size() < 3) return fail(line, "the transponder line does not parse");
    const char type = data[0];
    std::string_view fields_text = data.substr(2);
    std::string_view options;
    if (const std::size_t comma = fields_text.find(','); comma != std::string_view::npos) {
        options = fields_text.substr(comma + 1);
        fields_text = fields_text.substr(0, comma);
    }
    // enigma2 reads one scanf of up to 16 numbers: the fields it takes are those before the
    // first that is no number (an empty last field, say); what follows is ignored.
    std::array<std::int64_t, 16> value{};
    const std::size_t count = scan_fields(fields_text, std::span<std::int64_t, 16>(value));
    std::array<bool, 16> given_field{};
    for (std::size_t i = 0; i < count; ++i) given_field[i] = true;
    // Version 5's options after a comma, which enigma2 reads for satellites alone; each
    // takes as many of its numbers as scanf does, over what the fields gave.
    while (type == 's' && !options.empty()) {
        const std::size_t comma = options.find(',');
        const std::string_view option = options.substr(0, comma);
        options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
        const auto take = [&](std::string_view name, std::size_t first, std::size_t most) {
            if (option.substr(0, name.size()) != name) return;
            std::array<std::int64_t, 3> numbers{};
            const std::size_t taken =
                scan_fields(option.substr(name.size()), std::span<std::int64_t, 3>(numbers));
            for (std::size_t i = 0; i < taken && i < most; ++i) {
                value[first + i] = numbers[i];
                given_field[first + i] = true;
            }
        };
        take("MIS/PLS:", 11, 3);
        take("T2MI:", 14, 2);
    }
    const auto given = [&](std::size_t i) { return given_field[i]; };
    // Values are kept as 32-bit patterns; -1 is enigma2's "none" where a field has one.
    for (std::size_t i = 0; i < value.size(); ++i)
        if (given(i) && (value[i] < INT32_MIN || value[i] > INT32_MAX))
            return fail(line, "the transponder line holds a value out of range");
    const auto in_range = [&](std::size_t i) { return value[i] >= 0; };

    const auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(value[i]); };
    const auto code = [&](Enigma2Table table, std::uint32_t enigma2, std::uint32_t fallback) {
        if (const auto model = model_code(table, enigma2)) return *model;
        ++counts_.code_rates_as_auto;
        return fallback;
    };

    Transponder transponder;
    transponder.set(Field::name_space, static_cast<std::uint32_t>(key >> 32));
    transponder.set(Field::transport_stream_id, static_cast<std::uint32_t>(key >> 16 & 0xFFFF));
    transponder.set(Field::original_network_id, static_cast<std::uint32_t>(key & 0xFFFF));
    ReadTransponder read{key, 0, false};
    switch (type) {
    case 's': {
        if (count < 6) return fail(line, "the satellite transponder line has too few fields");
        for (std::size_t i = 0; i < value.size(); ++i)
            if (given(i) && i != 4 && value[i] < (i == 11 || i == 14 ? -1 : 0))
                return fail(line, "the satellite transponder line holds a value out of range");
        // enigma2 keeps 0..3599 tenths East and writes the West half negative.
        const int east = static_cast<int>(((value[4] % 3600) + 3600) % 3600);
        const int position = east > 1800 ? east - 3600 : east;
        transponder.set(Field::frequency, u(0));
        transponder.set(Field::symbol_rate, u(1));
        transponder.set(Field::polarization, u(2));
        transponder.set(Field::fec, code(Enigma2Table::fec, u(3), fec_auto));
        transponder.set(Field::inversion, u(5));
        if (given(6)) transponder.set(Field::transponder_flags, static_cast<std::uint32_t>(value[6]));
        const bool s2 = given(7) && value[7] == 1;
        transponder.set(Field::system, s2 ? system_dvb_s2 : system_dvb_s);
        if (given(7) && value[7] != 0 && value[7] != 1) ++counts_.code_rates_as_auto;
        // The first tuners knew QPSK alone; whatever a DVB-S line says of its modulation,
        // the receiver tunes QPSK.
        if (!s2) transponder.set(Field::modulation, 0);
        // A DVB-S2 line that stops before its modulation is QPSK, enigma2's own default.
        else transponder.set(Field::modulation, code(Enigma2Table::sat_modulation, given(8) ? u(8) : 1, 6));
        if (s2 && given(9)) transponder.set(Field::rolloff, code(Enigma2Table::rolloff, u(9), 3));
        if (s2 && given(10)) transponder.set(Field::pilot, code(Enigma2Table::pilot, u(10), 2));
        if (given(11) && value[11] != -1) transponder.set(Field::stream_id, static_cast<std::uint32_t>(value[11]));
        // enigma2 keeps the mode's two bits and the code's 18, and turns a root code into its gold one.
        std::uint32_t pls_code = given(12) ? u(12) & 0x3FFFF : 0;
        std::uint32_t pls_mode = given(13) ? u(13) & 3 : 1;
        if (pls_mode == 0) {
            pls_mode = 1;
            pls_code = root_to_gold(pls_code);
        }
        if (transponder.has(Field::stream_id) || pls_code != 0 || pls_mode != 1) {
            transponder.set(Field::pls_code, static_cast<std::uint32_t>(pls_code));
            transponder.set(Field::pls_mode, static_cast<std::uint32_t>(pls_mode));
        }
        if (given(14) && value[14] != -1) {
            transponder.set(Field::t2mi_plp_id, static_cast<std::uint32_t>(value[14]));
            transponder.set(Field::t2mi_pid, given(15) ? static_cast<std::uint32_t>(value[15]) : 4096);
        }
        read.network = network_for(NetworkKind::sat, position, 0);
        break;
    }
    case 'c': {
        if (count < 2) return fail(line, "the cable transponder line has too few fields");
        for (std::size_t i = 0; i < count; ++i)
            if (!in_range(i)) return fail(line, "the cable transponder line holds a value out of range");
        transponder.set(Field::frequency, u(0));
        transponder.set(Field::symbol_rate, u(1));
        transponder.set(Field::inversion, given(2) ? u(2) : 2);
        transponder.set(Field::modulation, code(Enigma2Table::cable_modulation, given(3) ? u(3) : 0, 6));
        transponder.set(Field::fec, code(Enigma2Table::fec, given(4) ? u(4) : 0, fec_auto));
        if (given(5)) transponder.set(Field::transponder_flags, u(5));
        transponder.set(Field::system, code(Enigma2Table::cable_system, given(6) ? u(6) : 0, system_dvb_c));
        read.network = network_for(NetworkKind::cable, 0, u(0));
        break;
    }
    case 't': {
        if (count < 1) return fail(line, "the terrestrial transponder line has too few fields");
        for (std::size_t i = 0; i < count; ++i)
            if (value[i] < (i == 10 ? -1 : 0)) return fail(line, "the terrestrial transponder line holds a value out of range");
        // Hz, as enigma2 writes it; a value that can only be kHz (no channel lies below 1 MHz)
        // is taken as such, and stays within what enigma2 holds in Hz.
        const bool khz = u(0) < 1000000;
        transponder.set(Field::frequency, khz ? u(0) : u(0) / 1000);
        transponder.set(Field::bandwidth, code(Enigma2Table::bandwidth, given(1) ? u(1) : 3, 3));
        transponder.set(Field::code_rate_hp, code(Enigma2Table::terrestrial_fec, given(2) ? u(2) : 5, fec_auto));
        transponder.set(Field::code_rate_lp, code(Enigma2Table::terrestrial_fec, given(3) ? u(3) : 5, fec_auto));
        transponder.set(Field::modulation, code(Enigma2Table::terrestrial_modulation, given(4) ? u(4) : 3, 6));
        transponder.set(Field::transmission_mode, code(Enigma2Table::transmission_mode, given(5) ? u(5) : 2, 2));
        transponder.set(Field::guard_interval, code(Enigma2Table::guard_interval, given(6) ? u(6) : 4, 4));
        transponder.set(Field::hierarchy, code(Enigma2Table::hierarchy, given(7) ? u(7) : 4, 4));
        transponder.set(Field::inversion, given(8) ? u(8) : 2);
        if (given(9)) transponder.set(Field::transponder_flags, u(9));
        // T/T2 auto (-1) is what a scan asks for; stored, it is DVB-T.
        const std::uint32_t system = given(10) && value[10] == 1 ? 1 : 0;
        if (given(10) && value[10] != 1 && value[10] != 0 && value[10] != -1) ++counts_.code_rates_as_auto;
        transponder.set(Field::system, code(Enigma2Table::terrestrial_system, system, system_dvb_t));
        if (system == 1) transponder.set(Field::stream_id, given(11) ? u(11) : 0);
        read.network = network_for(NetworkKind::terrestrial, 0, khz ? u(0) * 1000 : u(0));
        break;
    }
    case 'a':
        read.atsc = true;
        ++counts_.atsc_left_out;
        break;
    default:
        return fail(line, "the transponder line is of no known kind");
    }
    transponders_.push_back(transponder);
    transponder_keys_.push_back(read);
    return true;
}

bool LamedbReader::read_transponders(Lines& lines) {
    std::string_view text;
    const auto cut_off = [&]() {
        return fail_plain("ends inside its transponders, before their end line: it is cut off.");
    };
    for (;;) {
        if (!lines.next(text)) return cut_off();
        if (text == "transponders") break;
    }
    for (;;) {
        if (!lines.next(text)) return cut_off();
        if (text == "end") break;
        std::uint64_t key;
        if (!transponder_key_line(text, lines.number(), key)) return false;
        if (!lines.next(text)) return cut_off();
        if (!transponder_data(text, lines.number(), key)) return false;
        if (!lines.next(text)) return cut_off();
        if (text != "/") return fail(lines.number(), "the transponder is not closed by \"/\"");
    }
    if (!lines.next(text)) return fail_plain(services_cut_off);
    if (text != "services") return fail(lines.number(), "\"services\" was expected");
    return true;
}

// The services (version 5: every line) from bytes on, whose first line is first_line; in parts
// side by side where the file is large, then joined as if read one after the other: what a
// part after the services' end reads is dropped, the first error in the file is the one told.
bool LamedbReader::read_services(std::string_view bytes, int first_line, int version, const FileView* view) {
    const std::vector<std::size_t> starts = part_starts(bytes, version, part_size_);
    const std::size_t count = starts.size();
    const auto stop_of = [&](std::size_t k) {
        return k + 1 < count ? starts[k + 1] - starts[k] : std::string_view::npos;
    };
    std::vector<std::unique_ptr<ServiceReader>> parts;
    for (std::size_t k = 0; k < count; ++k)
        parts.push_back(std::make_unique<ServiceReader>(
            model_, bytes.substr(starts[k]), view, std::min(stop_of(k), bytes.size() - starts[k]), bytes.size(), k > 0));
    run_parts(count, [&](std::size_t k) { parts[k]->read(version, stop_of(k), k + 1 == count); });

    // The parts in file order, up to the one that met the end, failed, or did not end just
    // where the next begins: that one was started on a guess that proved wrong, and the part
    // before reads on to the end here.
    int line_base = first_line - 1;
    std::size_t reached = 0;
    const ServiceReader* failed = nullptr;
    while (reached < count) {
        ServiceReader& part = *parts[reached++];
        part.line_base = line_base;
        if (reached < count && part.error_line == 0 && !part.ended) {
            if (part.lines_.at() == stop_of(reached - 1)) {
                line_base += part.lines_.number();
                continue;
            }
            part.read(version, std::string_view::npos, true);
        }
        if (part.error_line != 0) failed = &part;
        break;
    }
    const auto line_in_file = [](const ServiceReader& part, int line) {
        return line == INT_MAX ? INT_MAX : part.line_base + line;
    };
    // Version 5's transponders, in file order: a part that failed kept none after its error.
    for (std::size_t k = 0; k < reached; ++k)
        for (const auto& [line, text] : parts[k]->transponder_lines)
            if (!transponder_line(text, line_in_file(*parts[k], line))) return false;
    if (failed) {
        const int line = line_in_file(*failed, failed->error_line);
        return line == INT_MAX ? fail_plain(failed->error.c_str()) : fail(line, failed->error.c_str());
    }
    parts.resize(reached);
    parts_ = std::move(parts);
    std::size_t text_size = model_.text.size();
    std::size_t extras_size = model_.extras.size();
    for (std::size_t k = 1; k < parts_.size(); ++k) place_part(*parts_[k], text_size, extras_size);
    model_.text.reserve(text_size);
    return true;
}

// Where a later part's names and side records go in the model's store, after what is there
// and the parts before it; its side texts moved on to their place there, and a provider the
// model holds already shared, as one reader would have shared it.
void LamedbReader::place_part(ServiceReader& part, std::size_t& text_size, std::size_t& extras_size) {
    ChannelModel& own = part.own_;
    if (text_size + own.text.size() > UINT32_MAX) throw std::length_error("too many names");
    part.text_base = static_cast<std::uint32_t>(text_size);
    part.extra_base = static_cast<std::uint32_t>(extras_size);
    text_size += own.text.size();
    extras_size += own.extras.size();

    TextIndex& providers = parts_.front()->providers_;
    std::vector<std::uint32_t>& moved = part.moved_side_texts;
    moved.assign(own.side_texts.size(), no_value);
    for (const auto& [text, index] : part.providers_)
        if (const auto found = providers.find(text); found != providers.end()) moved[index] = found->second;
    for (std::size_t i = 0; i < own.side_texts.size(); ++i) {
        if (moved[i] != no_value) continue;
        moved[i] = static_cast<std::uint32_t>(model_.side_texts.size());
        model_.side_texts.push_back({own.side_texts[i].offset + part.text_base, own.side_texts[i].length});
    }
    for (auto& [text, index] : part.providers_) providers.try_emplace(text, moved[index]);
}

// A later part's names and side records into the model's store, where place_part put them:
// the names copied, the side records taken over as they are, their side texts moved on.
void LamedbReader::join(ServiceReader& part) {
    ChannelModel& own = part.own_;
    model_.text.insert(model_.text.end(), own.text.begin(), own.text.end());
    ModelVector<char>().swap(own.text);
    ModelVector<ServiceExtra> records = own.extras.release();
    constexpr std::size_t provider = index_in_level(Field::provider) - 2;
    constexpr std::size_t cache_rest = index_in_level(Field::cache_rest) - 2;
    for (ServiceExtra& extra : records)
        for (const std::size_t at : {provider, cache_rest})
            if (extra.values[at] != no_value) extra.values[at] = part.moved_side_texts[extra.values[at]];
    model_.extras.take_over(std::move(records));
}

// The networks' transponders and the transponders' services made contiguous, each in the
// order the file gives them, by counting sorts over the read arrays.
void LamedbReader::place() {
    const std::size_t count = transponders_.size();
    std::size_t slots_size = 16;
    while (slots_size < 2 * count) slots_size *= 2;
    const int shift = 64 - std::countr_zero(slots_size);
    const auto slot_of = [&](std::uint64_t key) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
    };
    // Slot values are a transponder's index plus one; 0 is free.
    ModelVector<std::uint32_t> slots(slots_size, 0);
    ModelVector<std::uint32_t> final_place(count, UINT32_MAX);
    std::vector<std::uint32_t> per_network(networks_ + 1, 0);
    for (std::size_t t = 0; t < count; ++t) {
        const ReadTransponder& read = transponder_keys_[t];
        std::size_t slot = slot_of(read.key);
        bool duplicate = false;
        while (slots[slot] != 0) {
            if (transponder_keys_[slots[slot] - 1].key == read.key) duplicate = true;
            if (duplicate) break;
            slot = (slot + 1) & (slots_size - 1);
        }
        if (duplicate) {
            // enigma2 holds one transponder of a key, with the values the last line gives;
            // the first's place in the file is kept.
            ++counts_.transponders_given_twice;
            ReadTransponder& first = transponder_keys_[slots[slot] - 1];
            if (!read.atsc && !first.atsc) {
                --per_network[first.network + 1];
                ++per_network[read.network + 1];
                first.network = read.network;
                transponders_[slots[slot] - 1] = transponders_[t];
            }
            continue;
        }
        slots[slot] = static_cast<std::uint32_t>(t + 1);
        if (!read.atsc) ++per_network[read.network + 1];
    }
    const std::uint32_t first_transponder = static_cast<std::uint32_t>(model_.transponders.size());
    for (std::uint32_t n = 0; n < networks_; ++n) {
        Network& network = model_.networks[first_network_ + n];
        network.first_transponder = first_transponder + per_network[n];
        network.transponder_count = per_network[n + 1];
        per_network[n + 1] += per_network[n];
    }
    const std::size_t kept = per_network[networks_];
    for (std::size_t s = 0; s < slots_size; ++s) {
        if (slots[s] == 0) continue;
        const std::uint32_t t = slots[s] - 1;
        if (!transponder_keys_[t].atsc) final_place[t] = 0;  // placed below, in file order
    }
    for (std::size_t t = 0; t < count; ++t)
        if (final_place[t] == 0) final_place[t] = per_network[transponder_keys_[t].network]++;

    // Each service's transponder in its final place; services of none are left out.
    std::size_t service_count = 0;
    for (const auto& part : parts_) service_count += part->services_.size();
    ModelVector<std::uint32_t> service_place(service_count);
    std::vector<std::uint32_t> per_transponder(kept + 1, 0);
    std::size_t s = 0;
    for (const auto& part : parts_)
        for (const std::uint64_t key : part->keys_) {
        std::size_t slot = slot_of(key);
        std::uint32_t found = UINT32_MAX;
        while (slots[slot] != 0) {
            if (transponder_keys_[slots[slot] - 1].key == key) {
                found = slots[slot] - 1;
                break;
            }
            slot = (slot + 1) & (slots_size - 1);
        }
        if (found == UINT32_MAX) ++counts_.services_without_transponder;
        // An ATSC transponder's services go with it, counted there.
        const std::uint32_t at = found == UINT32_MAX ? UINT32_MAX : final_place[found];
        service_place[s++] = at;
        if (at != UINT32_MAX) ++per_transponder[at + 1];
    }
    ModelVector<std::uint32_t>().swap(slots);
    for (const auto& part : parts_) ModelVector<std::uint64_t>().swap(part->keys_);

    model_.transponders.resize(first_transponder + kept);
    for (std::size_t t = 0; t < count; ++t)
        if (final_place[t] != UINT32_MAX) model_.transponders[first_transponder + final_place[t]] = transponders_[t];
    ModelVector<Transponder>().swap(transponders_);
    const std::uint32_t first_service = static_cast<std::uint32_t>(model_.services.size());
    for (std::size_t t = 0; t < kept; ++t) {
        Transponder& transponder = model_.transponders[first_transponder + t];
        transponder.first_service = first_service + per_transponder[t];
        transponder.service_count = per_transponder[t + 1];
        per_transponder[t + 1] += per_transponder[t];
    }
    model_.services.resize(first_service + per_transponder[kept]);
    s = 0;
    for (const auto& part : parts_) {
        for (Service service : part->services_) {
            const std::uint32_t at = service_place[s++];
            if (at == UINT32_MAX) continue;
            service.name.offset += part->text_base;
            if (service.extra != no_extra) service.extra += part->extra_base;
            model_.services[first_service + per_transponder[at]++] = service;
        }
        ModelVector<Service>().swap(part->services_);
    }

    // enigma2 holds one service of a reference, which names the service type too: of a
    // transponder's services with one id and type the first stays. One id given twice is
    // rare, so the types are compared only then.
    std::vector<std::uint64_t> seen(std::size_t{1} << 10, 0);
    std::unordered_set<std::uint64_t> typed;
    std::uint32_t kept_services = first_service;
    for (std::size_t t = 0; t < kept; ++t) {
        Transponder& transponder = model_.transponders[first_transponder + t];
        const std::uint32_t first = kept_services;
        if (!typed.empty()) typed.clear();
        const auto id_and_type = [](const Service& service) {
            return std::uint64_t{service.service_id} << 32 | service.service_type;
        };
        for (std::uint32_t s = 0; s < transponder.service_count; ++s) {
            const Service& service = model_.services[transponder.first_service + s];
            std::uint64_t& word = seen[service.service_id >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (service.service_id & 63);
            if (word & bit) {
                if (typed.empty())
                    for (std::uint32_t k = first; k < kept_services; ++k) typed.insert(id_and_type(model_.services[k]));
                if (!typed.insert(id_and_type(service)).second) {
                    ++counts_.channels_given_twice;
                    continue;
                }
            } else if (!typed.empty()) {
                typed.insert(id_and_type(service));
            }
            word |= bit;
            model_.services[kept_services++] = service;
        }
        for (std::uint32_t s = first; s < kept_services; ++s) seen[model_.services[s].service_id >> 6] = 0;
        transponder.first_service = first;
        transponder.service_count = kept_services - first;
    }
    model_.services.resize(kept_services);
}

bool LamedbReader::read(std::string_view bytes, const FileView* view) {
    if (bytes.empty()) return fail_plain("is empty.");
    const auto version = lamedb_version(bytes);
    if (!version) {
        if (bytes.substr(0, header.size()) == header) {
            const std::string_view rest = bytes.substr(header.size(), 8);
            const std::string_view named = rest.substr(0, rest.find('/'));
            return fail_plain(format_text("is a lamedb of version %.*s, which Quorvel does not know: it reads "
                                          "versions 4 and 5.",
                                          static_cast<int>(named.size()), named.data())
                                  .c_str());
        }
        return fail_plain("is no lamedb: its first line is not \"eDVB services /4/\" or \"eDVB services /5/\".");
    }
    // Version 4 holds its transponders in a block of their own, three lines of at least 24
    // bytes each: room for as many as it can hold, since growing copies them all each time.
    if (*version == 4) {
        constexpr std::string_view services_start = "\nend\nservices\n";
        const auto end = std::search(bytes.begin(), bytes.end(),
                                     std::boyer_moore_horspool_searcher(services_start.begin(), services_start.end()));
        if (end != bytes.end()) {
            const std::size_t at_most = static_cast<std::size_t>(end - bytes.begin()) / 24;
            transponders_.reserve(at_most);
            transponder_keys_.reserve(at_most);
        }
    }
    first_network_ = model_.networks.size();

    Lines lines(bytes, view);
    std::string_view first;
    lines.next(first);
    if (*version == 4 && !read_transponders(lines)) return false;
    if (!read_services(bytes.substr(lines.at()), lines.number() + 1, *version, view)) return false;
    // The later parts' names and side records are copied into the model's store while the
    // services are placed, which does not touch them.
    run_parts(parts_.size() > 1 ? 2 : 1, [&](std::size_t k) {
        if (k == 0) place();
        else
            for (std::size_t p = 1; p < parts_.size(); ++p) join(*parts_[p]);
    });
    return true;
}

}  // namespace

std::optional<int> lamedb_version(std::string_view bytes) {
    if (bytes.substr(0, header.size()) != header) return std::nullopt;
    const std::string_view rest = bytes.substr(header.size());
    for (const auto& [text, version] : {std::pair{std::string_view("4/"), 4}, std::pair{std::string_view("5/"), 5}})
        if (rest.substr(0, 2) == text && (rest.size() == 2 || rest[2] == '\n' || rest[2] == '\r')) return version;
    return std::nullopt;
}

bool read_lamedb(std::string_view bytes, std::string_view file_name, const ScanFileNames& names, ChannelModel& model,
                 ReceiverCounts& counts, std::string& error, const FileView* view, std::size_t part_size) {
    LamedbReader reader(file_name, names, model, counts, error, part_size);
    return reader.read(bytes, view);
}

}  // namespace quorvel
