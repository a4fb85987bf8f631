// Fills the tsid placeholders of a converted bouquets file in place from a services file.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui.h"

namespace quorvel {

// The update dialog's Update command: reads field 902 of the update dialog (services)
// and field 1017 of the main dialog (bouquets), then resolves.
void start_tsid_update(Ui& ui);

// Fills the placeholders of the bouquets file from the services file; the bouquets file is
// replaced only when a placeholder was filled, and left as it was on any failure.
void resolve_bouquet_tsids(Ui& ui, const std::string& services_path, const std::string& bouquets_path);

// The update on memory: fills the placeholders of bouquets (a whole file's bytes) from
// services, reporting the lookups, the line count and the placeholders left open as the
// update does. The bouquets keep their length. 1 when done, 0 after an error it reported.
// In both files a line ends at a line feed or at a carriage return that no line feed follows.
int fill_bouquet_tsids(Ui& ui, std::string_view services, std::string& bouquets);
// The same with the lookups' progress texts (each key, its "...FOUND", the tsid) shown
// through progress and everything else through ui.
int fill_bouquet_tsids(Ui& progress, Ui& ui, std::string_view services, std::string& bouquets);

// Uppercases a to z and the code-page-437 umlauts 0x81, 0x84, 0x94, in place; zero bytes
// are kept and passed over.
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
