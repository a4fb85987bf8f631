// Fuzzes dvbv5 channel files on memory: any input read into the model and written again. A file
// that reads is whole (every channel on a transponder of a network), and what is written reads
// back with every channel, writing the same text from the second writing on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "dvbv5/dvbv5.h"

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
    reading.ok = read_dvbv5(bytes, "dvb_channel.conf", reading.model, reading.counts, reading.error);
    FUZZ_CHECK(reading.ok == reading.error.empty());
    return reading;
}

std::string write(const ChannelModel& model) {
    std::string bytes;
    StringSink sink(bytes);
    FUZZ_CHECK(write_dvbv5(model, sink));
    return bytes;
}

void check_whole(const ChannelModel& model) {
    std::size_t transponders = 0, services = 0;
    for (const Network& network : model.networks) {
        FUZZ_CHECK(network.first_transponder == transponders);
        transponders += network.transponder_count;
        FUZZ_CHECK(transponders <= model.transponders.size());
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            const Transponder& ts = model.transponders[network.first_transponder + t];
            FUZZ_CHECK(ts.first_service == services);
            services += ts.service_count;
        }
    }
    FUZZ_CHECK(transponders == model.transponders.size());
    FUZZ_CHECK(services == model.services.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)looks_like_dvbv5(input);
    const Reading first = read(input);
    if (!first.ok) return 0;
    check_whole(first.model);

    const std::string written = write(first.model);
    const Reading second = read(written);
    FUZZ_CHECK(second.ok);
    check_whole(second.model);
    FUZZ_CHECK(second.model.services.size() == first.model.services.size());
    FUZZ_CHECK(second.model.transponders.size() <= first.model.transponders.size());
    FUZZ_CHECK(second.counts.dvbv5_values_left_out == 0 && second.counts.dvbv5_systems_left_out == 0);
    FUZZ_CHECK(written.empty() || looks_like_dvbv5(written));

    // Transponders only the ids told apart, which the file leaves out where they are 0, are
    // one after the first writing; from then on the text stays.
    const std::string again = write(second.model);
    const Reading third = read(again);
    FUZZ_CHECK(third.ok);
    FUZZ_CHECK(write(third.model) == again);
    return 0;
}
