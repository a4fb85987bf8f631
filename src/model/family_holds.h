// What a format family can hold of the channel model, as data: the route fits a list to it and counts what goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "model/channel_model.h"

namespace quorvel {

// A set of the model's fields, one bit each.
class FieldSet {
public:
    constexpr FieldSet() = default;
    constexpr FieldSet(std::initializer_list<Field> fields) {
        for (Field field : fields) bits_ |= bit(field);
    }
    constexpr bool has(Field field) const { return (bits_ & bit(field)) != 0; }
    constexpr FieldSet with(Field field) const {
        FieldSet set = *this;
        set.bits_ |= bit(field);
        return set;
    }
    constexpr FieldSet with(FieldSet other) const {
        FieldSet set = *this;
        set.bits_ |= other.bits_;
        return set;
    }
    constexpr bool empty() const { return bits_ == 0; }

private:
    static_assert(field_count <= 64, "a FieldSet keeps one bit per field");
    static constexpr std::uint64_t bit(Field field) { return std::uint64_t{1} << static_cast<unsigned>(field); }
    std::uint64_t bits_ = 0;
};

// The code values a family has for one field, in the model's numbering (the Linux DVB
// enums, zapit's system numbers): bit n for the value n. A held field without such a
// list holds every value.
struct CodeSet {
    Field field;
    std::uint64_t values;
};

constexpr std::uint64_t codes(std::initializer_list<unsigned> values) {
    std::uint64_t bits = 0;
    for (unsigned value : values) bits |= std::uint64_t{1} << value;
    return bits;
}

// A value the family does not keep but tunes with all the same (zapit's rolloff 0.35):
// a transponder that has it loses nothing by its field being left out.
struct AssumedValue {
    Field field;
    std::uint32_t value;
};

// A value the family's receivers read as something else, written as the one they read
// as the source meant it (zapit shows a service of type 10 as TV; type 2 is its radio).
struct FoldedValue {
    Field field;
    std::uint32_t from;
    std::uint32_t to;
};

// What a family's bouquets can say.
enum class BouquetFeature : std::uint8_t {
    bouquets,      // any bouquets at all
    tv_and_radio,  // bouquets of their own for TV and radio (else one kind holds both)
    markers,       // titles and spacers between the channels
    streams,       // entries that are an address rather than a broadcast channel
    nested,        // a bouquet shown as an entry of another
    alternatives,  // an entry standing for several channels, the first one found tuned
};

struct BouquetFeatures {
    constexpr BouquetFeatures() = default;
    constexpr BouquetFeatures(std::initializer_list<BouquetFeature> features) {
        for (BouquetFeature feature : features) bits |= 1u << static_cast<unsigned>(feature);
    }
    constexpr bool has(BouquetFeature feature) const { return (bits & (1u << static_cast<unsigned>(feature))) != 0; }
    std::uint32_t bits = 0;
};

constexpr std::uint8_t network_bit(NetworkKind kind) { return std::uint8_t(1u << static_cast<unsigned>(kind)); }
inline constexpr std::uint8_t all_networks =
    network_bit(NetworkKind::sat) | network_bit(NetworkKind::terrestrial) | network_bit(NetworkKind::cable);

// Everything the fitting step asks of a target. The lists point into constant arrays of
// the family's own header (with std::size for their counts), so that a family's
// description stays a constant. Written with designated initializers, the parts not named
// keep their defaults:
//     inline constexpr FamilyHolds vdr_holds{.networks = ..., .fields = {...}, .codes = vdr_codes,
//                                            .code_count = std::size(vdr_codes)};
struct FamilyHolds {
    std::uint8_t networks = all_networks;  // network_bit of each kind held
    FieldSet fields{};                     // the values of every level it keeps
    const CodeSet* codes = nullptr;        // fields held only with some values
    std::size_t code_count = 0;
    const AssumedValue* assumed = nullptr;
    std::size_t assumed_count = 0;
    const FoldedValue* folded = nullptr;
    std::size_t folded_count = 0;
    BouquetFeatures bouquets{};
    // Services of one transponder told apart by their type too, as enigma2's reference does;
    // without it, of services differing only in type one is written.
    bool keys_by_service_type = false;

    constexpr bool holds_network(NetworkKind kind) const { return (networks & network_bit(kind)) != 0; }
    constexpr bool holds(Field field) const { return fields.has(field); }
    // Whether the value of a held field is one the family has a code for.
    constexpr bool holds_value(Field field, std::uint32_t value) const {
        if (!fields.has(field)) return false;
        for (std::size_t i = 0; i < code_count; ++i)
            if (codes[i].field == field) return value < 64 && (codes[i].values >> value & 1u) != 0;
        return true;
    }
    constexpr bool holds(BouquetFeature feature) const { return bouquets.has(feature); }
};

}  // namespace quorvel
