// Converts a binary DVB channel list into a zapit XML channel file.
#pragma once

#include <string>
#include <string_view>

#include "channellist/zapit_writer.h"
#include "platform/ui.h"

namespace quorvel {

struct RecordList;

// Puts a list of ChannelEntry in the order the XML is written in: by transport stream id,
// then service id. Records with equal keys keep the order this sort gives them, which
// decides the channel a receiver keeps of two with one id; every writer of a channel list
// sorts through here so that all of them agree. False when no memory was left.
bool sort_channel_entries(RecordList* list);

// The channel list's bytes in, the XML file's bytes out (CR LF line ends). input_name is
// what the invalid-entry message calls the list (the input path). 1 when the list was
// read and written, 0 after an error it reported.
int convert_channel_list_bytes(Ui& ui, std::string_view input, ZapitLayout layout, std::string& output,
                               std::string_view input_name = {});

// The same over a source and a sink: the input is read in blocks and the output written
// as it is made. 0 without a report when the source or the sink failed.
int convert_channel_list_stream(Ui& ui, ByteSource& input, ZapitLayout layout, ByteSink& output,
                                std::string_view input_name = {});

// The same from file to file; the output replaces its target only when all went well.
int convert_channel_list(Ui& ui, const std::string& input_path, const std::string& output_path,
                         ZapitLayout layout);

}  // namespace quorvel
