// Converts a binary DVB channel list into a zapit XML channel file.
#pragma once

#include <string>

#include "platform/ui.h"

namespace quorvel {

// id 1008 writes the new layout, 1013 the old one. 1 when the list was read and written,
// 0 after an error it reported.
int convert_channel_list(Ui& ui, const std::string& input_path, const std::string& output_path, int id);

}  // namespace quorvel
