// Converts a binary DVB channel list into a zapit XML channel file.
#pragma once

#include <cstdint>
#include <string>
#include <span>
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

// The order sort_channel_entries gives entries whose sort keys (entry_sort_key) are keys,
// in their list's order: afterwards order[p] (as many as keys) is the index in keys of the
// entry at sorted position p. For a reader that keeps its entries elsewhere; the sort is
// the same one, so equal keys come out alike. False when no memory was left.
bool order_channel_entries(std::span<const std::uint32_t> keys, std::span<std::uint32_t> order);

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
