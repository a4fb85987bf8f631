// Fuzzes enigma2's settings on memory: any input as a lamedb (4 or 5), and after a NUL byte as a
// userbouquet, read into the model and written again. Read in small parts side by side, a
// lamedb gives what one reading gives. Each lamedb written keeps to the lines enigma2's reader
// takes and reads back with the services and transponders it was written from; the bouquet
// files read back with every entry.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "enigma2/enigma2.h"

namespace {

using namespace quorvel;

// The index names the input's userbouquet, which may name itself and a sub-bouquet read as the same bytes.
constexpr std::string_view index_tv =
    "#NAME Bouquets (TV)\r\n"
    "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.fuzz.tv\" ORDER BY bouquet\r\n";
constexpr std::string_view index_radio =
    "#NAME Bouquets (Radio)\r\n"
    "#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.fuzz.radio\" ORDER BY bouquet\r\n";

// What enigma2's version 4 reader needs of every line: LF alone, and room in its 256 bytes.
void check_lines(std::string_view lamedb, int version) {
    FUZZ_CHECK(lamedb.find('\r') == std::string_view::npos);
    FUZZ_CHECK(lamedb.empty() || lamedb.back() == '\n');
    if (version != 4) return;
    bool transponders = false, ends = false;
    for (std::size_t at = 0; at < lamedb.size();) {
        const std::size_t end = lamedb.find('\n', at);
        FUZZ_CHECK(end - at + 1 <= 255);
        const std::string_view line = lamedb.substr(at, end - at);
        transponders = transponders || line == "transponders";
        ends = ends || line == "end";
        at = end + 1;
    }
    FUZZ_CHECK(transponders && ends);
}

struct Reading {
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;
};

void round_trip_lamedb(const ChannelModel& model) {
    for (int version : {4, 5}) {
        std::string written;
        StringSink sink(written);
        ReceiverCounts counts;
        FUZZ_CHECK(write_lamedb(model, version, sink, counts));
        check_lines(written, version);
        FUZZ_CHECK(lamedb_version(written) == version);
        Reading back;
        FUZZ_CHECK(read_lamedb(written, "lamedb", {}, back.model, back.counts, back.error));
        FUZZ_CHECK(back.model.services.size() == model.services.size());
        FUZZ_CHECK(back.model.transponders.size() == model.transponders.size());
        FUZZ_CHECK(back.counts.services_without_transponder == 0);
    }
}

void round_trip_bouquets(const ChannelModel& model) {
    ReceiverCounts counts;
    std::map<std::string, std::string, std::less<>> folder;
    for (BouquetFile& file : make_enigma2_bouquet_files(model, counts)) folder[file.name] = std::move(file.bytes);
    const BouquetIndex indexes[] = {{"bouquets.tv", folder["bouquets.tv"]}, {"bouquets.radio", folder["bouquets.radio"]}};
    const BouquetFileOpener open = [&](std::string_view name) -> std::optional<std::string_view> {
        const auto found = folder.find(name);
        if (found == folder.end()) return std::nullopt;
        return std::string_view(found->second);
    };
    Reading back;
    const bool ok = read_enigma2_bouquets(indexes, open, back.model, back.counts, back.error);
    if (!ok) std::fprintf(stderr, "%s\n", back.error.c_str());
    FUZZ_CHECK(ok);
    FUZZ_CHECK(back.model.entries.size() == model.entries.size());
    FUZZ_CHECK(back.counts.markers_left_out == 0 && back.counts.alternatives_left_out == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view lamedb = input.substr(0, split);
    const std::string_view userbouquet = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    Reading reading;
    const bool ok = read_lamedb(lamedb, "lamedb", {}, reading.model, reading.counts, reading.error);
    FUZZ_CHECK(ok == reading.error.empty());
    if (ok) round_trip_lamedb(reading.model);

    // Read in small parts side by side, the same list or the same error.
    Reading parts;
    const bool parts_ok = read_lamedb(lamedb, "lamedb", {}, parts.model, parts.counts, parts.error, nullptr, 8 + size % 89);
    FUZZ_CHECK(parts_ok == ok && parts.error == reading.error);
    if (ok) {
        FUZZ_CHECK(parts.counts.services_without_transponder == reading.counts.services_without_transponder);
        FUZZ_CHECK(parts.counts.transponders_given_twice == reading.counts.transponders_given_twice);
        FUZZ_CHECK(parts.counts.channels_given_twice == reading.counts.channels_given_twice);
        std::string whole_written, parts_written;
        StringSink whole_sink(whole_written), parts_sink(parts_written);
        ReceiverCounts unused;
        FUZZ_CHECK(write_lamedb(reading.model, 5, whole_sink, unused) && write_lamedb(parts.model, 5, parts_sink, unused));
        FUZZ_CHECK(whole_written == parts_written);
    }

    const BouquetFileOpener open = [&](std::string_view name) -> std::optional<std::string_view> {
        if (name == "userbouquet.fuzz.tv" || name == "userbouquet.fuzz.radio" || name == "userbouquet.sub.tv")
            return userbouquet;
        return std::nullopt;
    };
    const BouquetIndex indexes[] = {{"bouquets.tv", index_tv}, {"bouquets.radio", index_radio}};
    Reading bouquets;
    const bool read = read_enigma2_bouquets(indexes, open, bouquets.model, bouquets.counts, bouquets.error);
    FUZZ_CHECK(read == bouquets.error.empty());
    if (!read) return 0;
    for (const Bouquet& bouquet : bouquets.model.bouquets)
        FUZZ_CHECK(bouquet.first_entry + bouquet.entry_count <= bouquets.model.entries.size());
    round_trip_bouquets(bouquets.model);
    return 0;
}
