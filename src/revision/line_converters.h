// The four converters between the old and the new services.xml and bouquets.xml layouts.
#pragma once

#include <string>

#include "platform/ui.h"

namespace quorvel {

// Each returns 1 when the input was converted to its end, 0 after an error it reported.
int convert_bouquets_old_to_new(Ui& ui, const std::string& input_path, const std::string& output_path);
int convert_bouquets_new_to_old(Ui& ui, const std::string& input_path, const std::string& output_path);
int convert_services_old_to_new(Ui& ui, const std::string& input_path, const std::string& output_path);
int convert_services_new_to_old(Ui& ui, const std::string& input_path, const std::string& output_path);

// The rule set of each converter.
enum class RuleSet { services_old_to_new, services_new_to_old, bouquets_old_to_new, bouquets_new_to_old };

// Applies the steps of one rule set, in their order, to one line (its line feed included).
void rewrite_line(RuleSet rules, std::string& line);

}  // namespace quorvel
