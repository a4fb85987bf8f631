// Fills the tsid placeholders of a converted bouquets file in place from a services file.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui.h"

namespace quorvel {

// The update dialog's Update command: reads field 902 of the update dialog (services)
// and field 1017 of the main dialog (bouquets), then resolves.
void start_tsid_update(Ui& ui);

void resolve_bouquet_tsids(Ui& ui, const std::string& services_path, const std::string& bouquets_path);

// Uppercases a to z and the code-page-437 umlauts 0x81, 0x84, 0x94, in place.
char* to_upper_text(char* text);
// The same for a line held with its length; zero bytes in it are kept and passed over.
std::string& to_upper_text(std::string& text);

// The text a services channel line must contain for a bouquets line to match it: from the
// line's first "serviceID=" to its fourth double quote (or to its end, line end included),
// written as a services file writes it and uppercased. Empty when the line has no
// "serviceID=".
std::string build_lookup_key(std::string_view bouquets_line);

// The four characters of a transponder line's id, taken only when they are exactly the
// quoted value of its first "transponder id="; empty otherwise.
std::string tsid_of_transponder_line(std::string_view services_line);

}  // namespace quorvel
