// Checks that a document parses as well-formed XML with a real parser.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::testing {

// True when the file parses as a well-formed XML document; otherwise false, with the
// parser's first complaint in *error when given.
bool xml_file_is_well_formed(const std::string& path, std::string* error = nullptr);
bool xml_text_is_well_formed(std::string_view text, std::string* error = nullptr);

}  // namespace quorvel::testing
