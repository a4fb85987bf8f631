// enigma2's namespaces: how the receiver tells transponders of one tsid and onid apart.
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

void assign_namespaces(ChannelModel& model) {
    for (const Network& network : model.networks) {
        const int position = network.has(Field::position) ? static_cast<std::int32_t>(network.get(Field::position)) : 0;
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            Transponder& transponder = model.transponders[network.first_transponder + t];
            if (!transponder.has(Field::name_space))
                transponder.set(Field::name_space, enigma2_namespace(network.kind, position, transponder));
        }
    }
}

}  // namespace quorvel
