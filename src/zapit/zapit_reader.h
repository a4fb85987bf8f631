// Reads a services or bouquets file of any zapit generation into the channel model, and tells which it was.
#pragma once

#include <string>
#include <string_view>

#include "convert/control_ids.h"
#include "platform/file.h"
#include "model/channel_model.h"

namespace quorvel {

enum class ZapitContent { services, bouquets };

struct ZapitFile {
    Generation generation = Generation::old_layout;
    ZapitContent content = ZapitContent::services;
};

// Parses the document with libxml2 as it streams past (no tree, no network, no document
// type) and appends its networks or its bouquets to the model; the generation comes from
// the content: the root's api attribute, else the layout's own attributes, and for bouquets
// the kind of their entries whatever the root says. Each transponder is read as the receiver
// reads it, by its own attributes rather than the root's api. Names are kept
// without control codes and in-name markers, so that lookups compare what is written. On
// failure gives false and the error box text, naming the file and the line.
// Where the bytes are a mapped file (view), the parts read are let go as the reading passes them.
bool read_zapit_file(std::string_view bytes, std::string_view file_name, ChannelModel& model, ZapitFile& file,
                     std::string& error, const FileView* view = nullptr);

// Whether the bytes are a binary DVB channel list (they start with a record's magic).
bool is_dvb_list(std::string_view bytes);

// Reads a DVB channel list into one satellite, its channels in the order and with the
// values the channel-list conversion writes them. False with the error text for a record
// without the magic.
bool read_dvb_list(std::string_view bytes, std::string_view file_name, ChannelModel& model, std::string& error,
                   const FileView* view = nullptr);

}  // namespace quorvel
