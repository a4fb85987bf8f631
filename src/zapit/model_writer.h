// Writes the channel model as the files of any zapit generation.
#pragma once

#include "convert/opening.h"
#include "model/channel_model.h"
#include "zapit/generation.h"

namespace quorvel {

// The services file of the generation, CR LF line ends, handed to out in blocks. Networks
// the generation cannot hold (terrestrial and cable ones before api 3) are left out. False
// as soon as out refuses a block.
bool write_services_file(const ChannelModel& model, const GenerationTable& table, ByteSink& out);

// The bouquets file of the generation (bouquets.xml for the layouts, ubouquets.xml after).
bool write_bouquets_file(const ChannelModel& model, const GenerationTable& table, ByteSink& out);

}  // namespace quorvel
