// VDR's parameter letters and their values against the model's numbering, as data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "model/channel_model.h"

namespace quorvel {

// One value as VDR writes it in a channel's parameters and as the model holds it (the
// drivers' numbering, zapit's system numbers).
struct VdrCode {
    std::int32_t vdr;
    std::uint32_t model;
};

// VDR's own word for "left to the tuner", which it reads with every mapped letter and never writes.
inline constexpr std::int32_t vdr_auto = 999;

// The transponders a letter applies to, as VDR writes it.
enum VdrApplies : std::uint8_t {
    vdr_dvb_s = 1,
    vdr_dvb_s2 = 2,
    vdr_dvb_c = 4,
    vdr_dvb_t = 8,
    vdr_dvb_t2 = 16,
};

// A parameter letter that carries a number: the model's field (none for the T2 system id and
// SISO/MISO, which the model has no place for), its codes (empty for a plain number), where it
// applies. Listed in the order VDR writes them, after the polarisation.
struct VdrKey {
    char letter;
    std::optional<Field> field;
    std::span<const VdrCode> codes;
    std::uint8_t applies;
};

std::span<const VdrKey> vdr_keys();
// The key of a letter (upper case), or none where VDR does not know it. H, V, L and R, the
// polarisations, carry no number and are no key.
const VdrKey* vdr_key(char letter);

// The model's field of a key on a kind of network: C is the HP code rate on terrestrial ones.
std::optional<Field> vdr_field(const VdrKey& key, NetworkKind kind);

// The model's value for a VDR number of a key, or none where VDR does not know the number.
// A plain number is the model's value as it is.
std::optional<std::uint32_t> vdr_to_model(const VdrKey& key, std::int64_t vdr);
// VDR's number for a model value, or none where VDR has none (auto is none: it is not written).
std::optional<std::int32_t> model_to_vdr(const VdrKey& key, std::uint32_t model);

// The system letter's values: 0 the first generation, 1 the second, of satellite or terrestrial.
std::span<const VdrCode> vdr_sat_systems();
std::span<const VdrCode> vdr_terrestrial_systems();

// The video stream type after '=' in the VPID (2 MPEG-2 where none is given) against the
// model's video type (zapit's numbering).
std::span<const VdrCode> vdr_video_types();

// The polarisation letters in the model's numbering: 0 H, 1 V, 2 L, 3 R.
inline constexpr char vdr_polarisations[] = {'H', 'V', 'L', 'R'};

}  // namespace quorvel
