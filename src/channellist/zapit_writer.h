// Writes sorted channel records as a zapit XML channel file, in the new or the old layout.
#pragma once

#include <string>

#include "channellist/record_list.h"
#include "convert/opening.h"
#include "platform/ui.h"

namespace quorvel {

// Shown in the sat element when the first record of the file has no name.
inline constexpr const char* unknown_sat_name = "unknown (not defined in DVB)";

enum class ZapitLayout { new_layout, old_layout };

// Writes the whole document for the sorted list into output, with CR LF line ends, in
// blocks of 128 KB; sets the status line to the channel count and returns 1.
// Returns 0, without a report, as soon as output refuses a block. The sat name gets the
// fallback text when it is empty.
int write_zapit_xml(Ui& ui, ByteSink& output, RecordList* list, ZapitLayout layout, std::string& sat_name);

// Appends text (up to its zero byte) with XML escaping; 1 when there is no text, else 0.
int write_xml_text(std::string& out, const char* text);

}  // namespace quorvel
