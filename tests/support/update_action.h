// Scripted answers of the update dialog for tests that run the old-to-new bouquets conversion.
#pragma once

#include <functional>
#include <string>

#include "support/fake_ui.h"

namespace quorvel::testing {

// The user types services_path into field 902 and presses Update.
std::function<void(FakeUi&)> press_update_with(std::string services_path);

}  // namespace quorvel::testing
