// The four converters between the old and the new services.xml and bouquets.xml layouts.
#pragma once

#include <string>
#include <string_view>

#include "convert/opening.h"
#include "platform/ui.h"

namespace quorvel {

// The file converters. Each returns 1 when the input was converted to its end, 0 after an
// error it reported; the output replaces its target only when all went well.
int convert_bouquets_old_to_new(Ui& ui, const std::string& input_path, const std::string& output_path);
int convert_bouquets_new_to_old(Ui& ui, const std::string& input_path, const std::string& output_path);
int convert_services_old_to_new(Ui& ui, const std::string& input_path, const std::string& output_path);
int convert_services_new_to_old(Ui& ui, const std::string& input_path, const std::string& output_path);

// The rule set of each converter.
enum class RuleSet { services_old_to_new, services_new_to_old, bouquets_old_to_new, bouquets_new_to_old };

// Converts the bytes of a whole file with one rule set into output, the exact bytes of the
// converted file (every line feed written as CR LF), and reports " (%d) lines converted".
// 1 when done, 0 after an error it reported.
int convert_lines(Ui& ui, RuleSet rules, std::string_view input, std::string& output);
// The same, reading its input and writing its output a block at a time, as the file
// converters do. 0 also when the output stopped taking bytes.
int convert_line_stream(Ui& ui, RuleSet rules, ByteSource& input, ByteSink& output);

// Applies the steps of one rule set, in their order, to one line (its line feed included).
void rewrite_line(RuleSet rules, std::string& line);

// The same edits in one pass, for the lines where that gives the same bytes: appends the
// rewritten line to output, its line feed written as CR LF, and returns true; false, with
// output untouched, for a line that has to take the steps one by one.
bool rewrite_line_in_one_pass(RuleSet rules, std::string_view line, std::string& output);

}  // namespace quorvel
