// Writes the channel model as a dvbv5 channel file, each transponder's properties made once and copied for its channels.
#include <charconv>
#include <string>

#include "convert/block_writer.h"
#include "dvbv5/dvbv5.h"

namespace quorvel {

namespace {

class Dvbv5Writer {
public:
    Dvbv5Writer(const ChannelModel& model, ByteSink& out) : model_(model), out_(out) {}

    bool write() {
        for (const Network& network : model_.networks) {
            for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
                const Transponder& ts = model_.transponders[network.first_transponder + t];
                if (!make_transponder(network.kind, ts)) continue;
                if (ts.service_count == 0) {
                    // A transponder without channels, as the scan tables list theirs.
                    out_.put("[CHANNEL]\n");
                    put_ids(ts);
                    out_.put(properties_);
                    out_.put('\n');
                }
                for (std::uint32_t s = 0; s < ts.service_count; ++s) {
                    service(ts, model_.services[ts.first_service + s]);
                    if (!out_.flush_if_full()) return false;
                }
                if (!out_.flush_if_full()) return false;
            }
        }
        return out_.flush();
    }

private:
    void key(std::string_view name, std::uint32_t value) {
        out_.put('\t');
        out_.put(name);
        out_.put(" = ");
        out_.decimal(value);
        out_.put('\n');
    }

    // The delivery properties of a transponder and its DELIVERY_SYSTEM, into properties_;
    // false for a system dvbv5 cannot name.
    bool make_transponder(NetworkKind kind, const Transponder& ts) {
        const std::uint32_t system = ts.get(Field::system);
        const std::string_view system_name = dvbv5_system_name(kind, system, ts.get(Field::modulation));
        if (system_name.empty()) return false;
        properties_.clear();
        const auto add = [&](std::string_view name, std::string_view value) {
            properties_ += '\t';
            properties_ += name;
            properties_ += " = ";
            properties_ += value;
            properties_ += '\n';
        };
        char digits[24];
        const auto number = [&](std::uint64_t value) {
            return std::string_view(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
        };
        // The keys of the system written, which for a transponder without one is its kind's.
        const Dvbv5System* written = dvbv5_system(system_name);
        for (Dvbv5Key key : dvbv5_system_keys(kind, written != nullptr ? written->model : system)) {
            const Dvbv5KeyRule& rule = dvbv5_written_rule(key);
            const std::uint32_t value = ts.get(rule.field);
            if (value == no_value) continue;
            switch (rule.format) {
            case Dvbv5Format::frequency:
                // kHz in the model; cable and terrestrial in Hz in the file.
                add(rule.name, number(kind == NetworkKind::sat ? value : std::uint64_t{value} * 1000));
                break;
            case Dvbv5Format::bandwidth:
                for (const Dvbv5Bandwidth& row : dvbv5_bandwidths)
                    if (row.model == value) add(rule.name, number(row.hertz));
                break;
            case Dvbv5Format::named:
                // dvbv5 reads the PLS mode as a number.
                if (key == Dvbv5Key::pls_mode) add(rule.name, number(value));
                else if (const std::string_view name = dvbv5_name(rule.names, value); !name.empty()) add(rule.name, name);
                break;
            default:
                add(rule.name, number(value));
                break;
            }
        }
        add("DELIVERY_SYSTEM", system_name);
        return true;
    }

    void put_ids(const Transponder& ts) {
        // dvbv5 writes the network and transport ids only where they are known.
        if (const std::uint32_t onid = ts.get(Field::original_network_id); onid != no_value && onid != 0)
            key("NETWORK_ID", onid);
        if (const std::uint32_t tsid = ts.get(Field::transport_stream_id); tsid != no_value && tsid != 0)
            key("TRANSPORT_ID", tsid);
    }

    void service(const Transponder& ts, const Service& svc) {
        const std::string_view name = model_.name_of(svc.name);
        out_.put('[');
        out_.put(name.empty() ? std::string_view("CHANNEL") : name);
        out_.put("]\n");
        if (svc.service_id != no_value) key("SERVICE_ID", svc.service_id);
        put_ids(ts);
        const std::uint32_t video = model_.service_value(svc, Field::video_pid);
        if (video != no_value && video != 0) key("VIDEO_PID", video);
        // A channel with Dolby sound alone has it as its audio.
        std::uint32_t audio = model_.service_value(svc, Field::audio_pid);
        if (audio == no_value || audio == 0) audio = model_.service_value(svc, Field::ac3_pid);
        if (audio != no_value && audio != 0) key("AUDIO_PID", audio);
        if (const std::uint32_t number = model_.service_value(svc, Field::number); number != no_value && number != 0)
            key("VCHANNEL", number);
        out_.put(properties_);
        out_.put('\n');
    }

    const ChannelModel& model_;
    BlockWriter out_;
    std::string properties_;  // the current transponder's, reused
};

}  // namespace

bool write_dvbv5(const ChannelModel& model, ByteSink& out) {
    Dvbv5Writer writer(model, out);
    return writer.write();
}

}  // namespace quorvel
