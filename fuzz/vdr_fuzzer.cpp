// Fuzzes VDR's channels.conf on memory: any input read as VDR loads it and written again. What is
// written reads back whole (no parameter cut short, no source left out), with every channel and
// group; from there on, reading and writing gives the same bytes (the first writing may say a
// default where the input had a value the model cannot hold, a video type of no known code).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "vdr/vdr.h"

namespace {

using namespace quorvel;

struct Reading {
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;
    bool ok = false;
};

Reading read(std::string_view bytes) {
    Reading reading;
    reading.ok = read_vdr(bytes, "channels.conf", reading.model, reading.counts, reading.error);
    return reading;
}

std::string write(const ChannelModel& model) {
    std::string bytes;
    StringSink sink(bytes);
    FUZZ_CHECK(write_vdr(model, sink));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    looks_like_vdr(bytes);
    const Reading first = read(bytes);
    if (!first.ok) {
        FUZZ_CHECK(first.error.rfind("ERROR:\r\n\r\n'channels.conf', line ", 0) == 0);
        return 0;
    }
    const std::string written = write(first.model);
    FUZZ_CHECK(written.find('\r') == std::string::npos);
    const Reading back = read(written);
    FUZZ_CHECK(back.ok);
    FUZZ_CHECK(back.counts.vdr_parameters_cut == 0);
    FUZZ_CHECK(back.counts.vdr_sources_left_out == 0);
    FUZZ_CHECK(back.model.services.size() == first.model.services.size());
    FUZZ_CHECK(back.model.bouquets.size() == first.model.bouquets.size());
    const std::string again = write(back.model);
    const Reading third = read(again);
    FUZZ_CHECK(third.ok);
    FUZZ_CHECK(write(third.model) == again);
    return 0;
}
