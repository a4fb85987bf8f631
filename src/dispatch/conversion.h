// The convert-button command and the dispatch from a conversion id to its converter.
#pragma once

#include <string>

#include "convert/control_ids.h"
#include "platform/ui.h"

namespace quorvel {

// The command of a convert button: wait cursor, empty status line, the two path checks,
// the converter, arrow cursor.
void run_conversion(Ui& ui, int id);

// Calls the converter of the id; any other number calls nothing. The converters report
// to the user themselves, so their result is not passed on.
void dispatch_conversion(Ui& ui, const std::string& input_path, const std::string& output_path,
                         int id);

}  // namespace quorvel
