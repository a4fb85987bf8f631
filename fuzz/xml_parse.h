// libxml2 as the judge of what the writer produces: quiet, offline, counting channel elements.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string_view>

namespace quorvel::fuzzing {

inline void ignore_xml_error(void*, const char*, ...) {}

// Number of channel elements in the document, -1 when it does not parse.
inline int count_channel_elements(std::string_view document) {
    static const bool quiet = [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, ignore_xml_error);
        return true;
    }();
    (void)quiet;
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "channels.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return -1;
    int channels = 0;
    // zapit > sat > transponder > channel, walked without recursion.
    for (xmlNodePtr sat = xmlDocGetRootElement(doc)->children; sat; sat = sat->next)
        for (xmlNodePtr transponder = sat->children; transponder; transponder = transponder->next)
            for (xmlNodePtr channel = transponder->children; channel; channel = channel->next)
                if (channel->type == XML_ELEMENT_NODE && xmlStrEqual(channel->name, BAD_CAST "channel")) ++channels;
    xmlFreeDoc(doc);
    return channels;
}

}  // namespace quorvel::fuzzing
