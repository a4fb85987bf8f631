// Converting a channel list for another receiver: any format family of receivers/families.h into any other.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/control_ids.h"
#include "convert/opening.h"
#include "enigma2/enigma2.h"
#include "m3u/m3u.h"
#include "model/counts.h"
#include "platform/file.h"
#include "platform/ui.h"
#include "receivers/families.h"

namespace quorvel {

// A file's bytes and the name its messages use.
struct ReceiverSource {
    std::string_view name;
    std::string_view bytes;
    const FileView* view = nullptr;  // the mapped file the bytes are, if they are one
};

struct ReceiverRequest {
    ReceiverRequest() = default;
    ReceiverRequest(Generation target, std::string_view position, ReceiverSource input,
                    std::optional<ReceiverSource> satellites = std::nullopt,
                    std::optional<ReceiverSource> bouquets = std::nullopt)
        : target(target), position(position), input(input), satellites(satellites), bouquets(bouquets) {}

    Generation target = Generation::api4;
    std::string_view position;   // as the user typed it; may be empty
    ReceiverSource input;        // a DVB list, a services file of any generation, or a lamedb (4 or 5)
    std::optional<ReceiverSource> satellites;
    // A bouquets file of any zapit generation, or enigma2's bouquets.tv or bouquets.radio.
    std::optional<ReceiverSource> bouquets;
    // Where no bouquets file is named: the index files beside a lamedb, bouquets.tv first.
    std::vector<ReceiverSource> enigma2_indexes;
    // The files an enigma2 index names, by name, from the index's folder.
    BouquetFileOpener open_bouquet_file;
    // enigma2's cables.xml and terrestrial.xml, which name a lamedb's cable and terrestrial networks.
    std::optional<ReceiverSource> cables;
    std::optional<ReceiverSource> terrestrials;
    // An M3U playlist's receiver as the user typed it (HOST[:PORT]), and whose address form
    // it takes; without one, the source's family decides.
    std::string_view stream_host;
    std::optional<StreamFirmware> stream_firmware;
};

// Converts in memory, handing each file of the target to the folder in blocks: services.xml
// and the bouquets file for zapit, lamedb, lamedb5 and the bouquet files for enigma2. False
// with the error box text (empty where the folder has reported its own failure); the
// folder's files may then hold part of a file, which the caller throws away.
bool convert_receiver_files(const ReceiverRequest& request, OutputFolderSink& folder, ReceiverCounts& counts,
                            std::string& error);


// Converts in memory: the services file into services and, with a bouquets source, the
// bouquets file into bouquets, each handed over in blocks. The outputs' names are the
// target's (services_file_name, bouquets_file_name). False with the error box text; the
// sinks may then hold part of a file, which the caller throws away.
bool convert_receiver_files(const ReceiverRequest& request, ByteSink& services, ByteSink& bouquets,
                            ReceiverCounts& counts, std::string& error);

struct ReceiverDocuments {
    std::string services;  // for enigma2, the lamedb
    std::string bouquets;  // empty without a bouquets source
    ReceiverCounts counts;
    std::vector<std::pair<std::string, std::string>> files;  // every file written, by name, in order
};
bool make_receiver_documents(const ReceiverRequest& request, ReceiverDocuments& documents, std::string& error);

// The count line: the target, what was written and what it could not hold.
std::string receiver_summary(Generation target, const ReceiverCounts& counts, bool with_bouquets);

std::string_view services_file_name(Generation target);
std::string_view bouquets_file_name(Generation target);
// What the count line calls the target: "api 4", "new layout", "enigma2", ...
std::string_view target_label(Generation target);

// Paths as the user gives them; an empty position, satellites or bouquets path means none.
struct ReceiverPaths {
    // A DVB list, a services file of any generation, a lamedb, or a receiver's settings folder
    // (zapit's, holding services.xml, or enigma2's, holding lamedb or lamedb5), as a folder or
    // as a pack: a zip, an ipk, or a tar, plain or compressed with gzip, xz or bzip2, known
    // by its bytes. A pack is read in memory, its settings folder as a folder would be.
    std::string input;
    std::string position;
    std::string satellites;
    std::string bouquets;
    std::string output_folder;
    // Where the input is a settings pack (zip, ipk, tar) holding more than one settings
    // folder: the one to read, as its path inside the pack ("etc/enigma2"); "." is its top.
    std::string inside;
    // An M3U playlist's receiver (HOST[:PORT]) and firmware ("enigma2", "neutrino" or empty).
    std::string stream_host;
    std::string stream_firmware;
};

// Reads, converts, and only when everything succeeded replaces services.xml (and the
// bouquets file) in the output folder, each atomically. Errors in an error box, the count
// line in the status line and the dialog's result line 810. 1 on success, else 0.
int convert_for_receiver(Ui& ui, Generation target, const ReceiverPaths& paths);

// Dialog 800's Convert button: the target from the drop-down 816 (an item of
// receiver_formats; empty reads as the first), the paths from 801, 803, 804, 806 and 808.
// Every front fills those fields and calls this; the command line also gives --inside,
// which no window asks for.
int run_receiver_conversion(Ui& ui, std::string_view inside = {});

}  // namespace quorvel
