// Well-formedness checks through libxml2, on every platform, quiet unless asked for the
// error.
#include "support/xml_check.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "support/temp_dir.h"

namespace quorvel::testing {

namespace {

// Network access and entity expansion off: a test document must stand on its own.
constexpr int parse_options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

bool check_text(std::string_view text, std::string* error) {
    xmlResetLastError();
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "memory.xml", nullptr, parse_options);
    if (document) {
        xmlFreeDoc(document);
        return true;
    }
    if (error) {
        const xmlError* last = xmlGetLastError();
        *error = last && last->message ? last->message : "not parsed";
    }
    return false;
}

}  // namespace

bool xml_file_is_well_formed(const std::string& path, std::string* error) {
    if (!file_exists(path)) {
        if (error) *error = "no such file";
        return false;
    }
    return check_text(read_file(path), error);
}

bool xml_text_is_well_formed(std::string_view text, std::string* error) { return check_text(text, error); }

}  // namespace quorvel::testing
