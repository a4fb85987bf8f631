// Scripted answers of the update dialog.
#include "support/update_action.h"

#include <utility>

#include "revision/tsid_resolver.h"

namespace quorvel::testing {

std::function<void(FakeUi&)> press_update_with(std::string services_path) {
    return [services_path = std::move(services_path)](FakeUi& ui) {
        ui.fields[{Window::update_dialog, 902}] = services_path;
        start_tsid_update(ui);
    };
}

}  // namespace quorvel::testing
