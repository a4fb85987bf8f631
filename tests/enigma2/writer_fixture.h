// Small channel models built by hand for the enigma2 writers' tests, and their output in memory.
#pragma once

#include <string>
#include <string_view>

#include "enigma2/enigma2.h"

namespace quorvel::testing {

// Networks, transponders and services appended in order, each to the last one of the level above.
struct ModelBuilder {
    ChannelModel model;

    // Records the current transponder count as first_transponder, so the transponders added after
    // this call belong to this network. A negative position is stored as its unsigned 32-bit wrap,
    // which readers cast back to int32.
    Network& network(NetworkKind kind, int position, std::string_view name = "Net") {
        Network& n = model.networks.emplace_back();
        n.kind = kind;
        n.name = model.store(name);
        n.set(Field::position, static_cast<std::uint32_t>(position));
        n.first_transponder = static_cast<std::uint32_t>(model.transponders.size());
        return n;
    }
    // Needs a network added first, since it bumps the transponder_count of model.networks.back(),
    // and back() on an empty vector is undefined. first_service is the current service count, so
    // the services added next fall under this transponder.
    Transponder& transponder(std::uint32_t tsid, std::uint32_t onid, std::uint32_t frequency_khz) {
        Transponder& t = model.transponders.emplace_back();
        t.set(Field::transport_stream_id, tsid);
        t.set(Field::original_network_id, onid);
        t.set(Field::frequency, frequency_khz);
        t.first_service = static_cast<std::uint32_t>(model.services.size());
        ++model.networks.back().transponder_count;
        return t;
    }
    // The last transponder, for setting values after more were added to the model.
    Transponder& last_transponder() { return model.transponders.back(); }
    // Needs a transponder added first. The new service is counted on the last transponder.
    Service& service(std::uint32_t sid, std::string_view name, std::uint32_t type = 1) {
        Service& s = model.services.emplace_back();
        s.service_id = sid;
        s.service_type = type;
        s.name = model.store(name);
        ++model.transponders.back().service_count;
        return s;
    }
    // Sets a field on the last service added, so it must follow service().
    void set(Field field, std::uint32_t value) { model.set_service_value(model.services.back(), field, value); }
    // Appends the stored text to side_texts and sets the field to its index. For example, the
    // first side text gets index 0.
    void side_text(Field field, std::string_view text) {
        model.side_texts.push_back(model.store(text));
        set(field, static_cast<std::uint32_t>(model.side_texts.size() - 1));
    }

    // first_entry is the current entry count, so the entries added next belong to this bouquet.
    Bouquet& bouquet(std::string_view name) {
        Bouquet& b = model.bouquets.emplace_back();
        b.name = model.store(name);
        b.first_entry = static_cast<std::uint32_t>(model.entries.size());
        return b;
    }
    // Needs a bouquet added first, whose entry_count it bumps. The position wraps like network()'s
    // does.
    BouquetEntry& entry(std::uint32_t sid, std::uint32_t tsid, std::uint32_t onid, int position,
                        std::uint32_t type = 1) {
        BouquetEntry& e = model.entries.emplace_back();
        e.set(Field::entry_service_id, sid);
        e.set(Field::entry_transport_stream_id, tsid);
        e.set(Field::entry_original_network_id, onid);
        e.set(Field::entry_position, static_cast<std::uint32_t>(position));
        e.set(Field::entry_service_type, type);
        ++model.bouquets.back().entry_count;
        return e;
    }
    // A stream entry has only a url and a name; no Field values are set.
    BouquetEntry& stream(std::string_view url, std::string_view name) {
        BouquetEntry& e = model.entries.emplace_back();
        e.url = model.store(url);
        e.name = model.store(name);
        ++model.bouquets.back().entry_count;
        return e;
    }
};

// Runs write_lamedb into an in-memory string through a StringSink, leaving the writer's counts in
// the caller's counts.
inline std::string lamedb_bytes(const ChannelModel& model, int version, ReceiverCounts& counts) {
    std::string bytes;
    StringSink sink(bytes);
    write_lamedb(model, version, sink, counts);
    return bytes;
}

// Same as above, but throws the counts away.
inline std::string lamedb_bytes(const ChannelModel& model, int version) {
    ReceiverCounts counts;
    return lamedb_bytes(model, version, counts);
}

}  // namespace quorvel::testing
