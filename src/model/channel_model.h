// One channel list of any receiver family: networks holding transponders holding services, and bouquets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory.h"

namespace quorvel {

// The model's arrays grow to tens of megabytes for a large list; in large pages they fill
// with a few hundred page faults instead of tens of thousands, which on some virtual
// machines cost more than the filling. Small arrays keep to the ordinary heap.
template <typename T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    static bool large(std::size_t n) { return n * sizeof(T) >= 2 * large_page_size; }
    T* allocate(std::size_t n) {
        if (!large(n)) return static_cast<T*>(::operator new(n * sizeof(T)));
        return reinterpret_cast<T*>(allocate_large_block(n * sizeof(T)).release());
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (!large(n)) ::operator delete(p);
        else LargeBlockDelete{}(p);
    }
    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const noexcept { return true; }
};

template <typename T>
using ModelVector = std::vector<T, LargePageAllocator<T>>;

// Every value a source can carry, in the numbering of the receivers' drivers (the Linux DVB
// enums zapit api 4 writes) wherever a value is a code; each family's reader and writer
// translate their own codes through their tables. The fields of one level are contiguous,
// so that a level keeps its values in a small array indexed from its first field.
enum class Field : std::uint8_t {
    // networks
    position,
    diseqc,
    uncommited,
    // transponders
    transport_stream_id,
    original_network_id,
    frequency,    // kHz
    inversion,
    symbol_rate,  // symbols per second
    fec,          // the receivers' driver numbering (fec_none, 1 for 1/2, ..., fec_auto)
    polarization,
    modulation,  // sat and cable mod, terrestrial con
    system,      // zapit's delivery system number: 0 DVB-S, 1 DVB-S2, 2 DVB-C, 4 DVB-T, 5 DVB-T2
    // terrestrial
    bandwidth,
    code_rate_hp,
    code_rate_lp,
    transmission_mode,
    guard_interval,
    hierarchy,
    stream_id,  // a DVB-S2 multistream's input stream id, or a DVB-T2 PLP id
    pls_code,
    pls_mode,   // 0 Root, 1 Gold, 2 Combo
    // what enigma2 alone keeps of a transponder
    rolloff,    // Linux numbering: 0 0.35, 1 0.20, 2 0.25, 3 auto
    pilot,      // Linux numbering: 0 on, 1 off, 2 auto
    t2mi_plp_id,
    t2mi_pid,
    name_space,
    transponder_flags,
    // services
    service_id,
    service_type,
    video_pid,
    audio_pid,
    pcr_pid,
    pmt_pid,
    teletext_pid,
    video_type,
    scrambled,
    number,  // the channel number: the old layout's channel_nr, api 3 and 4's num
    flags,
    ac3_pid,
    provider,       // an index into the model's side texts
    service_flags,  // enigma2's f: bits
    source_id,
    cache_rest,     // an index into the side texts: enigma2 cache items no other value holds, as written
    radio_id,       // VDR's RID, which tells apart channels whose other ids agree
    // bouquets
    hidden,
    locked,
    epg,
    // bouquet entries
    entry_service_id,
    entry_transport_stream_id,
    entry_original_network_id,
    entry_position,
    entry_frequency,  // MHz; units of 100 kHz for cable
    entry_l,
    entry_service_type,
    entry_name_space,
    // the name of an element of any level
    name,
};

enum class Level : std::uint8_t { network, transponder, service, bouquet, entry };

struct LevelFields {
    Field first;
    Field last;
};
inline constexpr LevelFields level_fields[] = {
    {Field::position, Field::uncommited},
    {Field::transport_stream_id, Field::transponder_flags},
    {Field::service_id, Field::radio_id},
    {Field::hidden, Field::epg},
    {Field::entry_service_id, Field::entry_name_space},
};

constexpr Level find_level(Field field) {
    for (std::size_t i = 0; i < std::size(level_fields); ++i)
        if (field >= level_fields[i].first && field <= level_fields[i].last) return static_cast<Level>(i);
    return Level::network;  // the name, which every level has
}

// Each field's level and place in it, looked up: the writers ask with fields read from their
// tables, a dozen times for each of a million channels.
inline constexpr std::size_t field_count = static_cast<std::size_t>(Field::name) + 1;
struct LevelPlace {
    Level level;
    std::uint8_t index;
};
inline constexpr std::array<LevelPlace, field_count> field_places = [] {
    std::array<LevelPlace, field_count> places{};
    for (std::size_t f = 0; f < field_count; ++f) {
        const Level level = find_level(static_cast<Field>(f));
        const auto first = static_cast<std::size_t>(level_fields[static_cast<int>(level)].first);
        places[f] = {level, static_cast<std::uint8_t>(f - first)};
    }
    return places;
}();

constexpr Level level_of(Field field) { return field_places[static_cast<std::size_t>(field)].level; }

constexpr std::size_t index_in_level(Field field) { return field_places[static_cast<std::size_t>(field)].index; }

constexpr std::size_t level_size(Level level) {
    const LevelFields& range = level_fields[static_cast<int>(level)];
    return static_cast<std::size_t>(range.last) - static_cast<std::size_t>(range.first) + 1;
}

// A value the source does not give. Signed values (a western position, diseqc -1) are kept
// as their 32-bit pattern, which never reaches this one.
inline constexpr std::uint32_t no_value = 0x80000000u;

// Code rates as the receivers' drivers number them.
inline constexpr std::uint32_t fec_none = 0;
inline constexpr std::uint32_t fec_auto = 9;

// zapit's delivery system numbers, which the model keeps.
inline constexpr std::uint32_t system_dvb_s = 0;
inline constexpr std::uint32_t system_dvb_s2 = 1;
inline constexpr std::uint32_t system_dvb_c = 2;
inline constexpr std::uint32_t system_dvb_t = 4;
inline constexpr std::uint32_t system_dvb_t2 = 5;

// A name's UTF-8 bytes in the list's text store.
struct TextRef {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

template <Level L>
struct Values {
    std::array<std::uint32_t, level_size(L)> values;
    Values() { values.fill(no_value); }
    std::uint32_t get(Field field) const { return values[index_in_level(field)]; }
    void set(Field field, std::uint32_t value) { values[index_in_level(field)] = value; }
    bool has(Field field) const { return get(field) != no_value; }
};

enum class NetworkKind : std::uint8_t { sat, terrestrial, cable };

struct Network : Values<Level::network> {
    NetworkKind kind = NetworkKind::sat;
    TextRef name;
    std::uint32_t first_transponder = 0;
    std::uint32_t transponder_count = 0;
};

struct Transponder : Values<Level::transponder> {
    std::uint32_t first_service = 0;
    std::uint32_t service_count = 0;
};

// Services are the bulk of a list: the id, the type and the name inline, and the values only
// the newer generations carry in a side table, for the services that have any of them.
inline constexpr std::uint32_t no_extra = 0xFFFFFFFFu;
struct Service {
    TextRef name;
    std::uint32_t service_id = no_value;
    std::uint32_t service_type = no_value;
    std::uint32_t extra = no_extra;
};
struct ServiceExtra {
    std::array<std::uint32_t, level_size(Level::service) - 2> values;
    ServiceExtra() { values.fill(no_value); }
};

// The side records, by index: one array, after which arrays that readers filled side by side
// are taken over whole, as they are, rather than copied onto its end.
class ServiceExtras {
public:
    std::size_t size() const { return size_; }
    const ServiceExtra& operator[](std::size_t index) const {
        if (index < first_.size()) return first_[index];
        return more_at(index);
    }
    ServiceExtra& operator[](std::size_t index) {
        return const_cast<ServiceExtra&>(static_cast<const ServiceExtras&>(*this)[index]);
    }
    // On the end, as a vector's; reserve readies the end for so many more.
    void push_back(const ServiceExtra& extra) {
        (more_.empty() ? first_ : more_.back().records).push_back(extra);
        ++size_;
    }
    void reserve(std::size_t more) {
        ModelVector<ServiceExtra>& last = more_.empty() ? first_ : more_.back().records;
        last.reserve(last.size() + more);
    }
    // Takes over records as the next indexes, from size() on.
    void take_over(ModelVector<ServiceExtra>&& records) {
        if (records.empty()) return;
        const std::size_t start = size_;
        size_ += records.size();
        if (first_.empty() && more_.empty()) first_ = std::move(records);
        else more_.push_back({start, std::move(records)});
    }
    // Gives up the records where they are one array, to be taken over elsewhere.
    ModelVector<ServiceExtra> release() {
        ModelVector<ServiceExtra> records;
        if (more_.empty()) records.swap(first_);
        size_ = first_.size();
        for (const Records& more : more_) size_ += more.records.size();
        return records;
    }

private:
    struct Records {
        std::size_t start;
        ModelVector<ServiceExtra> records;
    };
    const ServiceExtra& more_at(std::size_t index) const {
        for (const Records& more : more_)
            if (index - more.start < more.records.size()) return more.records[index - more.start];
        return first_[index];  // past the end, as a vector's would be
    }

    ModelVector<ServiceExtra> first_;
    std::vector<Records> more_;
    std::size_t size_ = 0;
};

// What a bouquet's receiver shows it with: zapit's bouquets hold TV and radio alike; enigma2's
// are the one or the other, whatever their entries are.
enum class BouquetKind : std::uint8_t { mixed, tv, radio };

struct Bouquet : Values<Level::bouquet> {
    TextRef name;
    std::uint32_t first_entry = 0;
    std::uint32_t entry_count = 0;
    BouquetKind kind = BouquetKind::mixed;
    bool nested = false;  // named by another bouquet's entry rather than by the list of bouquets
    // A group of alternatives: channels one entry stands for, the first that tunes played.
    bool alternatives = false;
    TextRef file;         // the enigma2 file it was read from, whose name it keeps
    // Not a bouquet but a title or spacer between the bouquets of an enigma2 index, its line
    // kept as read; it holds no entries.
    TextRef marker;
    bool is_marker() const { return marker.length != 0; }
};

// A bouquet's line: a channel, a stream, a marker (a title, a numbered or an invisible spacer,
// which carry no channel) or another bouquet shown inside this one.
enum class EntryKind : std::uint8_t { service, stream, marker, bouquet };

struct BouquetEntry : Values<Level::entry> {
    TextRef name;
    TextRef url;           // a stream's address; empty for a broadcast service
    bool matched = false;  // a services channel was found for it
    EntryKind kind = EntryKind::service;
    std::uint32_t sub_bouquet = 0;  // the bouquet a bouquet entry shows
    // A stream's or a marker's enigma2 reference as read, written back as it was into enigma2.
    TextRef reference;
    bool named = false;  // the name is the bouquet's own for the channel, not the channel's
};

struct ChannelModel {
    ModelVector<char> text;  // every name, UTF-8, one after another
    std::vector<Network> networks;
    ModelVector<Transponder> transponders;
    ModelVector<Service> services;
    ServiceExtras extras;
    std::vector<Bouquet> bouquets;
    ModelVector<BouquetEntry> entries;
    // Texts a few services carry besides their name (an enigma2 provider), by index.
    std::vector<TextRef> side_texts;

    std::string_view name_of(TextRef ref) const { return {text.data() + ref.offset, ref.length}; }
    TextRef store(std::string_view name);
    // A name as it is kept, straight into the store: without control codes and the in-name
    // markers of broadcast names (U+0081, U+0082, U+0086, U+0087, U+008A), which carry no
    // text, so that lookups compare what is written; with enigma2's marks, also without the
    // private-use forms of the emphasis markers (U+E086, U+E087) that enigma2 writes.
    TextRef store_kept(std::string_view utf8, bool enigma2_marks = false);

    // Inline: the writers ask for a dozen values of each of a million services.
    std::uint32_t service_value(const Service& service, Field field) const {
        if (field == Field::service_id) return service.service_id;
        if (field == Field::service_type) return service.service_type;
        if (service.extra == no_extra) return no_value;
        return extras[service.extra].values[index_in_level(field) - 2];
    }
    // Inline too: a reader sets each value with a field known where it is called.
    void set_service_value(Service& service, Field field, std::uint32_t value) {
        if (field == Field::service_id) {
            service.service_id = value;
        } else if (field == Field::service_type) {
            service.service_type = value;
        } else {
            // Most lists say 0 for these on every channel, which every generation writes where it
            // has nothing: kept, they would give each channel a side record for nothing.
            const bool zero_default = field == Field::scrambled || field == Field::number || field == Field::flags;
            if (service.extra == no_extra && zero_default && value == 0) return;
            if (service.extra == no_extra) {
                service.extra = static_cast<std::uint32_t>(extras.size());
                extras.push_back(ServiceExtra());
            }
            extras[service.extra].values[index_in_level(field) - 2] = value;
        }
    }
};

}  // namespace quorvel
