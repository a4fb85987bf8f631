// Writes sorted channel records as a zapit XML channel file, in the new or the old layout.
#pragma once

#include <string>

#include "channellist/record_list.h"
#include "platform/file.h"
#include "platform/ui.h"

namespace quorvel {

// Shown in the sat element when the first record of the file has no name.
inline constexpr const char* unknown_sat_name = "unknown (not defined in DVB)";

// Writes the whole document for the id (1013 the old layout, otherwise the new one) and
// moves it over its target. The sat name gets the fallback text when it is empty. On
// success sets the status line to the channel count and returns 1; when the output cannot
// be written it reports that, leaves the target as it was and returns 0.
int write_zapit_xml(Ui& ui, OutputFile& output, RecordList* list, int id, std::string& sat_name);

// Appends text (up to its zero byte) with XML escaping; 1 when there is no text, else 0.
int write_xml_text(std::string& out, const char* text);

// Copies source into destination (they may be the same buffer) and fills it to width with
// fill: on the right (mode < 0), on the left (mode > 0) or on both sides (mode 0, the one
// mode that also cuts a longer text). The destination holds width + 1 bytes.
char* pad_text(char* destination, int width, int mode, char fill, const char* source);

// The fec_inner value written for a record's FEC code in the layout of the id.
unsigned fec_inner_for(unsigned code, int id);

}  // namespace quorvel
