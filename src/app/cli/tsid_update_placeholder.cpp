// Placeholder for the tsid update, which this build of the command line cannot run yet.
#include "revision/tsid_resolver.h"

namespace quorvel {

// The command line offers no bouquets conversion yet, so nothing reaches this; the real
// resolver replaces this file.
void start_tsid_update(Ui&) {}

}  // namespace quorvel
