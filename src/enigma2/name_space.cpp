// enigma2's namespaces: how the receiver tells transponders of one tsid and onid apart.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "enigma2/enigma2.h"

namespace quorvel {

namespace {

// Since mid-2020 enigma2 hashes the frequency into the namespace only for these pairs;
// older images used longer lists, which is why a read namespace is kept as written.
bool invalid_pair(std::uint32_t onid, std::uint32_t tsid) {
    return onid == 0 || (onid == 1 && tsid < 2) || onid >= 0xFF00;
}

}  // namespace

std::uint32_t enigma2_namespace(NetworkKind kind, int position, const Transponder& transponder) {
    if (kind == NetworkKind::cable) return 0xFFFF0000u;
    if (kind == NetworkKind::terrestrial) return 0xEEEE0000u;
    const std::uint32_t east = static_cast<std::uint32_t>(position < 0 ? 3600 + position : position) % 3600;
    std::uint32_t name_space = east << 16;
    const std::uint32_t onid = transponder.get(Field::original_network_id) & 0xFFFF;
    const std::uint32_t tsid = transponder.get(Field::transport_stream_id) & 0xFFFF;
    if (invalid_pair(onid, tsid)) {
        const std::uint32_t frequency = transponder.has(Field::frequency) ? transponder.get(Field::frequency) : 0;
        const std::uint32_t polarization = transponder.has(Field::polarization) ? transponder.get(Field::polarization) : 0;
        name_space |= ((frequency / 1000) & 0xFFFF) | (polarization & 1) << 15;
    }
    return name_space;
}

namespace {

// The namespace enigma2 gives a transponder where its sub-network setting is off: the
// frequency part kept whatever the ids.
std::uint32_t sub_network_namespace(NetworkKind kind, int position, const Transponder& transponder) {
    const std::uint32_t megahertz = (transponder.has(Field::frequency) ? transponder.get(Field::frequency) : 0) / 1000;
    if (kind == NetworkKind::cable) return 0xFFFF0000u | (megahertz & 0xFFFF);
    if (kind == NetworkKind::terrestrial) return 0xEEEE0000u | (megahertz & 0xFFFF);
    const std::uint32_t east = static_cast<std::uint32_t>(position < 0 ? 3600 + position : position) % 3600;
    const std::uint32_t polarization = transponder.has(Field::polarization) ? transponder.get(Field::polarization) : 0;
    return east << 16 | (megahertz & 0xFFFF) | (polarization & 1) << 15;
}

std::uint64_t key_of(const Transponder& transponder) {
    return std::uint64_t{transponder.get(Field::name_space)} << 32 |
           (transponder.get(Field::transport_stream_id) & 0xFFFF) << 16 |
           (transponder.get(Field::original_network_id) & 0xFFFF);
}

// Whether two transponders are one: what enigma2's namespace could tell apart is alike.
bool same_tuning(const Transponder& a, const Transponder& b) {
    const auto megahertz = [](const Transponder& t) {
        return t.has(Field::frequency) ? t.get(Field::frequency) / 1000 : no_value;
    };
    return megahertz(a) == megahertz(b) && a.get(Field::polarization) == b.get(Field::polarization) &&
           a.get(Field::system) == b.get(Field::system);
}

}  // namespace

void assign_namespaces(ChannelModel& model) {
    struct Keyed {
        std::uint64_t key;
        std::uint32_t index;
        NetworkKind kind;
        int position;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(model.transponders.size());
    for (const Network& network : model.networks) {
        const int position = network.has(Field::position) ? static_cast<std::int32_t>(network.get(Field::position)) : 0;
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            Transponder& transponder = model.transponders[network.first_transponder + t];
            if (!transponder.has(Field::name_space))
                transponder.set(Field::name_space, enigma2_namespace(network.kind, position, transponder));
            keyed.push_back({key_of(transponder), network.first_transponder + t, network.kind, position});
        }
    }
    // Transponders of one key that are not the same transponder (one tsid and onid on two
    // frequencies) would be one to enigma2: the later ones get the sub-network namespace,
    // which enigma2 itself gives them with that setting off. The same transponder given
    // twice keeps the key, and the lamedb holds it once.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::unordered_map<std::uint64_t, std::uint32_t> taken;  // keys given anew, and their transponder
    for (std::size_t i = 0; i < keyed.size();) {
        std::size_t end = i + 1;
        while (end < keyed.size() && keyed[end].key == keyed[i].key) ++end;
        const Transponder& first = model.transponders[keyed[i].index];
        for (std::size_t k = i + 1; k < end; ++k) {
            Transponder& later = model.transponders[keyed[k].index];
            if (same_tuning(first, later)) continue;
            const std::uint32_t name_space = sub_network_namespace(keyed[k].kind, keyed[k].position, later);
            Transponder moved = later;
            moved.set(Field::name_space, name_space);
            const std::uint64_t key = key_of(moved);
            // A key in use stays with its transponder; the same transponder again joins it.
            const auto in_use = std::lower_bound(keyed.begin(), keyed.end(), key,
                                                 [](const Keyed& a, std::uint64_t key) { return a.key < key; });
            const bool listed = in_use != keyed.end() && in_use->key == key;
            const auto given = taken.find(key);
            const Transponder* holder = listed                ? &model.transponders[in_use->index]
                                        : given != taken.end() ? &model.transponders[given->second]
                                                               : nullptr;
            if (holder && !same_tuning(*holder, later)) continue;
            later.set(Field::name_space, name_space);
            taken.emplace(key, keyed[k].index);
        }
        i = end;
    }
}

}  // namespace quorvel
