// Fills the tsid placeholders of a converted bouquets file in place from a services file.
#pragma once

#include <string>

#include "platform/ui.h"

namespace quorvel {

// The update dialog's Update command: reads field 902 of the update dialog (services)
// and field 1017 of the main dialog (bouquets), then resolves.
void start_tsid_update(Ui& ui);

void resolve_bouquet_tsids(Ui& ui, const std::string& services_path, const std::string& bouquets_path);

// Uppercases a to z and the code-page-437 umlauts 0x81, 0x84, 0x94, in place.
char* to_upper_text(char* text);

}  // namespace quorvel
