// enigma2's settings: lamedb (version 4 and 5) and the bouquet files, read into the channel model and written from it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/opening.h"
#include "model/channel_model.h"
#include "model/counts.h"
#include "platform/file.h"

namespace quorvel {

// The version a lamedb's first line names (4 or 5), or none for other bytes.
std::optional<int> lamedb_version(std::string_view bytes);

// A network's name where the folder's scan files give one: satellites by position (tenths,
// West negative), cable and terrestrial networks by a frequency they list (kHz for cable,
// Hz for terrestrial).
struct FrequencyName {
    std::uint32_t frequency = 0;
    std::string name;
};
struct ScanFileNames {
    std::vector<std::pair<int, std::string>> satellites;
    std::vector<FrequencyName> cables;
    std::vector<FrequencyName> terrestrials;
};

// Reads a lamedb (4 or 5) into the model: one network per orbital position (named from the
// scan files, else from the position: "13.0E"), one per cable and terrestrial name ("Cable"
// and "Terrestrial" where no scan file lists the frequency); transponders and services in
// the model's numbering, namespaces as written. What the model cannot hold is counted.
// False with the error box text, naming the file and the line. A large file is read in parts
// side by side, one per processor, or of part_size bytes each where one is given.
bool read_lamedb(std::string_view bytes, std::string_view file_name, const ScanFileNames& names,
                 ChannelModel& model, ReceiverCounts& counts, std::string& error, const FileView* view = nullptr,
                 std::size_t part_size = 0);

// A file of the settings folder by its name, or none where it is not there.
using BouquetFileOpener = std::function<std::optional<std::string_view>(std::string_view file_name)>;

// An index file of the folder (bouquets.tv or bouquets.radio) by its name and bytes.
struct BouquetIndex {
    std::string_view name;
    std::string_view bytes;
};

// Reads the index files (bouquets.tv first, then bouquets.radio; either may be missing) and
// the userbouquet files they name, in that order, into the model's bouquets, each TV or radio
// as its index says: markers and spacers as entries with their reference, streams with their
// URL and reference, a userbouquet another names as a bouquet of its own that the entry shows.
// A userbouquet file the folder lacks is left out and named in counts, as enigma2 loads the
// others without it; alternatives and markers between the bouquets are counted and left out.
// False with the error box text (a FROM BOUQUET naming a path outside the folder, a reference
// that does not parse).
bool read_enigma2_bouquets(std::span<const BouquetIndex> indexes, const BouquetFileOpener& open, ChannelModel& model,
                           ReceiverCounts& counts, std::string& error);

// enigma2's namespace for a transponder: the orbital position in the high 16 bits (West as
// 3600 minus it), the frequency and polarization hash in the low 16 only where the onid and
// tsid are a pair enigma2 calls invalid; 0xFFFF0000 for cable, 0xEEEE0000 for terrestrial.
std::uint32_t enigma2_namespace(NetworkKind kind, int position, const Transponder& transponder);

// Gives every transponder without a namespace its namespace by that rule.
void assign_namespaces(ChannelModel& model);

// The lamedb of the model, version 4 or 5, LF line ends, handed to out in blocks.
// Namespaces the source carried are kept; others are made by enigma2's rule. What
// the file cannot hold is counted (once, with version 4). False as soon as out refuses a block.
bool write_lamedb(const ChannelModel& model, int version, ByteSink& out, ReceiverCounts& counts);

// One bouquet file to write: its name in the settings folder and its bytes (CR LF).
struct BouquetFile {
    std::string name;
    std::string bytes;
};

// bouquets.tv, bouquets.radio and one userbouquet file per bouquet and kind, in the order the
// index files name them: an enigma2 bouquet whole in its own kind under its file's name, with
// its markers, streams and the bouquets it shows (named by it alone); a zapit bouquet split
// into its TV and its radio entries (userbouquet.quorvel_NN.tv|radio).
std::vector<BouquetFile> make_enigma2_bouquet_files(const ChannelModel& model, ReceiverCounts& counts);

// Whether a file name is one of the userbouquet files this program writes, which a later
// conversion into the same folder replaces.
bool is_own_userbouquet(std::string_view file_name);

}  // namespace quorvel
