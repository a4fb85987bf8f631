// What the route between the families hands from the source's reader to the target's writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "receivers/families.h"
#include "receivers/receiver_conversion.h"
#include "receivers/satellites_xml.h"
#include "zapit/zapit_reader.h"

namespace quorvel {

struct SourceState {
    const FormatRow* row = nullptr;
    ZapitFile zapit;  // a zapit source's generation
    std::optional<std::vector<KnownTransponder>> known;  // the satellites.xml's, once read
};

struct TargetState {
    const ReceiverRequest& request;
    const FormatRow& row;
    const SourceState& source;
    ZapitFile& bouquets_file;  // a zapit bouquets file's generation
    bool with_bouquets = false;
    bool enigma2_bouquets = false;  // the bouquets came from enigma2's index files
    std::uint32_t given_position = no_value;  // where none was given
    std::string error{};                      // the error box's text, where the writer fails with one
};

// Fits the model to what the target holds: takes out and counts what it cannot say, folds
// the values its receivers read otherwise, and counts what it writes. Not for the layouts'
// own conversions, which count what they wrote.
void fit_to_target(ChannelModel& model, const FamilyHolds& holds, ReceiverCounts& counts);

// Counts the networks, transponders and channels the target holds and the ones it leaves
// out, and the pids it cannot hold.
void count_held(const ChannelModel& model, const FamilyHolds& holds, ReceiverCounts& counts);

// Finds each bouquet entry's channel, giving the entry its ids, position and frequency id;
// counts the entries and the ones no channel matched.
void resolve_bouquet_entries(ChannelModel& model, std::uint32_t default_position, ReceiverCounts& counts);

}  // namespace quorvel
