// libxml2 as the judge of what the writer produces: quiet, offline, counting channel elements.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string_view>

namespace quorvel::fuzzing {

inline void ignore_xml_error(void*, const char*, ...) {}

inline void quiet_parser() {
    static const bool quiet = [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, ignore_xml_error);
        return true;
    }();
    (void)quiet;
}

// Number of channel elements in the document, -1 when it does not parse.
inline int count_channel_elements(std::string_view document) {
    quiet_parser();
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

// Number of elements with the name anywhere in the document, -1 when it does not parse.
inline int count_elements(std::string_view document, const char* name) {
    quiet_parser();
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "document.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return -1;
    int count = 0;
    // Depth first without recursion: a deep document cannot exhaust the stack.
    xmlNodePtr node = xmlDocGetRootElement(doc);
    while (node) {
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name)) ++count;
        if (node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next) node = node->parent;
        if (node) node = node->next;
    }
    xmlFreeDoc(doc);
    return count;
}

}  // namespace quorvel::fuzzing
