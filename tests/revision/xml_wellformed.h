// Checks with libxml2 that a document written by a test is well-formed XML.
#pragma once

#include <libxml/parser.h>

#include <string>

namespace quorvel::testing {

inline bool is_wellformed_xml(const std::string& bytes) {
    xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "written.xml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document) return false;
    xmlFreeDoc(document);
    return true;
}

}  // namespace quorvel::testing
