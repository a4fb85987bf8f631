// Export for current receivers: a DVB list or a legacy services.xml (with bouquets) as api 4.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zapit/api4_model.h"
#include "platform/ui.h"

namespace quorvel {

// A file's bytes and the name its messages use.
struct Api4Source {
    std::string_view name;
    std::string_view bytes;
};

struct Api4Request {
    std::string_view position;  // as the user typed it
    Api4Source input;           // a DVB list or a services.xml in either legacy layout
    std::optional<Api4Source> satellites;
    std::optional<Api4Source> bouquets;
};

struct Api4Counts {
    int satellites = 0;
    int transponders = 0;
    int channels = 0;
    int bouquet_entries = 0;
    int unmatched_entries = 0;  // bouquet entries no services channel matched
};

struct Api4Documents {
    std::string services;
    std::string bouquets;  // empty without a bouquets source
    Api4Counts counts;
};

// The whole export in memory. On failure gives false and the error box text in error;
// nothing else is produced then.
bool make_api4_documents(const Api4Request& request, Api4Documents& documents, std::string& error);

// Builds the channel list without writing it (what make_api4_documents writes).
bool build_api4_list(const Api4Request& request, Api4ChannelList& list, Api4Counts& counts, std::string& error);

// The status text after a successful export.
std::string api4_summary(const Api4Counts& counts, bool with_bouquets);

// Paths as the user gives them; an empty satellites or bouquets path means none.
struct Api4Paths {
    std::string position;
    std::string input;
    std::string satellites;
    std::string bouquets;
    std::string output_folder;
};

inline constexpr const char* api4_services_name = "services.xml";
inline constexpr const char* api4_bouquets_name = "ubouquets.xml";

// Reads the files, exports, and only when everything succeeded replaces services.xml (and
// ubouquets.xml) in the output folder, each atomically. Reports through the port like a
// conversion: errors in an error box, the counts in the status line and the export
// dialog's result line. 1 on success, else 0.
int export_api4(Ui& ui, const Api4Paths& paths);

// The export dialog's Export button: reads the paths from its fields (801 input, 803
// position, 804 satellites, 806 bouquets, 808 folder) and exports them; the count line
// goes into its result line 810 as well as the main dialog's status line. Every front
// fills those fields and calls this.
int run_api4_export(Ui& ui);

}  // namespace quorvel
