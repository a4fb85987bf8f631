// Converting a channel list for another receiver: a DVB list or any zapit generation into any other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "convert/control_ids.h"
#include "platform/ui.h"

namespace quorvel {

// Paths as the user gives them; an empty position, satellites or bouquets path means none.
struct ReceiverPaths {
    std::string input;  // a DVB list, a services file of any generation, or a receiver's settings folder
    std::string position;
    std::string satellites;
    std::string bouquets;
    std::string output_folder;
};

// Reads, converts, and only when everything succeeded replaces services.xml (and the
// bouquets file) in the output folder, each atomically. Errors in an error box, the count
// line in the status line and the dialog's result line 810. 1 on success, else 0.
int convert_for_receiver(Ui& ui, Generation target, const ReceiverPaths& paths);

// Dialog 800's Convert button: the target from the drop-down 816 (an item of
// receiver_formats; empty reads as the first), the paths from 801, 803, 804, 806 and 808.
// Every front fills those fields and calls this.
int run_receiver_conversion(Ui& ui);

// The generation an item of the drop-down names, or one of the command line's names
// (old, new, api1, api2, api3, api4).
std::optional<Generation> generation_named(std::string_view text);

}  // namespace quorvel
