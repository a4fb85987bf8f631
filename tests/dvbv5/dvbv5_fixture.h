// Reading dvbv5 text in the tests, and the whole model as text to compare two readings.
#pragma once

#include <string>

#include "dvbv5/dvbv5.h"

namespace quorvel::dvbv5_test {

// The outcome of one reading: whether it succeeded, the model and counts it filled, and on failure
// the message read_dvbv5 wrote.
struct Read {
    bool ok = false;
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;
};

// Reads under the name "dvb_channel.conf"; every error message starts by quoting that name, and
// position_in_file_name finds no satellite position in it.
inline Read read(const std::string& bytes) {
    Read result;
    result.ok = read_dvbv5(bytes, "dvb_channel.conf", result.model, result.counts, result.error);
    return result;
}

// A refused write fails the current test but still returns whatever bytes reached the string.
inline std::string write(const ChannelModel& model) {
    std::string bytes;
    StringSink sink(bytes);
    EXPECT_TRUE(write_dvbv5(model, sink));
    return bytes;
}

// Every value of the model, one line per network, transponder and channel.
inline std::string dump(const ChannelModel& model) {
    std::string out;
    const auto values = [&](const auto& element) {
        // Each value is followed by a blank; an unset value prints as "-", so an unset field never
        // compares equal to a set one.
        for (std::uint32_t value : element.values) out += value == no_value ? "- " : std::to_string(value) + ' ';
    };
    for (const Network& network : model.networks) {
        out += "N " + std::to_string(static_cast<int>(network.kind)) + ' ';
        values(network);
        out += '\n';
        // A network's transponders are the run of transponder_count entries starting at
        // first_transponder, and a transponder's services work the same way, so two dumps match
        // only when nesting and order match too.
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            const Transponder& ts = model.transponders[network.first_transponder + t];
            out += " T ";
            values(ts);
            out += '\n';
            for (std::uint32_t s = 0; s < ts.service_count; ++s) {
                const Service& svc = model.services[ts.first_service + s];
                out += "  S [" + std::string(model.name_of(svc.name)) + "] ";
                // Only the values a dvbv5 entry carries for a channel are compared. The name is
                // bracketed, so an unnamed channel shows as [].
                for (Field field : {Field::service_id, Field::service_type, Field::video_pid, Field::audio_pid,
                                    Field::number})
                    out += std::to_string(model.service_value(svc, field)) + ' ';
                out += '\n';
            }
        }
    }
    return out;
}

}  // namespace quorvel::dvbv5_test
