// Fuzzes the M3U reader on memory: any input read as a playlist, written for both firmwares and read again. A playlist
// written keeps to its lines (a header, #EXTINF and an address, LF alone), reads back, and written again from what it
// read is the same.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "m3u/m3u.h"

namespace {

using namespace quorvel;

std::map<std::string, std::string> write_all(const ChannelModel& model, StreamFirmware firmware) {
    std::map<std::string, std::string> files;
    std::vector<std::unique_ptr<StringSink>> sinks;
    M3uOptions options;
    options.host = {"box", 0};
    options.firmware = firmware;
    const bool written = write_m3u_playlists(model, options, [&](std::string_view name) -> ByteSink* {
        FUZZ_CHECK(files.count(std::string(name)) == 0);
        sinks.push_back(std::make_unique<StringSink>(files[std::string(name)]));
        return sinks.back().get();
    });
    FUZZ_CHECK(written);
    FUZZ_CHECK(files.count("all.m3u") == 1);
    return files;
}

void check_lines(std::string_view playlist) {
    FUZZ_CHECK(playlist.substr(0, 8) == "#EXTM3U\n");
    FUZZ_CHECK(playlist.find('\r') == std::string_view::npos);
    bool info = false;
    for (std::size_t at = 8; at < playlist.size();) {
        const std::size_t end = playlist.find('\n', at);
        FUZZ_CHECK(end != std::string_view::npos);
        const std::string_view line = playlist.substr(at, end - at);
        FUZZ_CHECK(info != (line.substr(0, 8) == "#EXTINF:"));
        info = !info;
        at = end + 1;
    }
    FUZZ_CHECK(!info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;
    if (!read_m3u(bytes, "fuzz.m3u", model, counts, error)) {
        FUZZ_CHECK(error.rfind("ERROR:\r\n\r\n'fuzz.m3u'", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(error.empty());
    m3u_firmware(bytes);
    for (const StreamFirmware firmware : {StreamFirmware::enigma2, StreamFirmware::neutrino}) {
        const std::map<std::string, std::string> first = write_all(model, firmware);
        for (const auto& [name, playlist] : first) check_lines(playlist);
        const std::string& all = first.at("all.m3u");
        if (all == "#EXTM3U\n") continue;  // nothing the firmware can name
        ChannelModel back;
        ReceiverCounts back_counts;
        FUZZ_CHECK(read_m3u(all, "all.m3u", back, back_counts, error));
        FUZZ_CHECK(write_all(back, firmware).at("all.m3u") == all);
    }
    return 0;
}
