// A lamedb read the way enigma2 reads it, strict where the receiver is strict, to check what is written.
#pragma once

#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::enigma2_rules {

// A transponder as enigma2 holds it after loading: every field of its kind, the receiver's
// defaults where the line stops early, a western position turned into 0..3599.
struct LoadedTransponder {
    std::uint32_t name_space = 0;
    std::uint32_t tsid = 0;
    std::uint32_t onid = 0;
    char kind = 0;  // 's', 't' or 'c'
    std::vector<std::int64_t> fields;
    bool operator==(const LoadedTransponder&) const = default;
};

struct LoadedService {
    std::uint32_t sid = 0;
    std::uint32_t name_space = 0;
    std::uint32_t tsid = 0;
    std::uint32_t onid = 0;
    std::int64_t type = 0;
    std::uint32_t source_id = 0;
    std::string name;
    std::string provider;
    std::map<int, std::uint32_t> cache;  // c:NN by index
    std::vector<std::uint32_t> ca_ids;   // C:
    std::uint32_t flags = 0;             // f:
    std::vector<std::string> other_items;
    bool operator==(const LoadedService&) const = default;
};

struct Loaded {
    int version = 0;
    std::vector<LoadedTransponder> transponders;
    std::vector<LoadedService> services;
    std::string error;  // why enigma2 would not load the file as written; empty where it would
};

// Field counts and the values enigma2 assumes for the fields a line leaves out.
inline const std::vector<std::int64_t>& defaults(char kind) {
    // sat: freq sr pol fec orbpos inv flags system mod rolloff pilot is_id pls_code pls_mode t2mi_plp t2mi_pid
    static const std::vector<std::int64_t> sat = {0, 0, 0, 0, 0, 2, 0, 0, 1, 0, 2, -1, 0, 1, -1, 4096};
    // terrestrial: freq bw hp lp mod tm guard hierarchy inv flags system plp
    static const std::vector<std::int64_t> terrestrial = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
    // cable: freq sr inv mod fec flags system
    static const std::vector<std::int64_t> cable = {0, 0, 2, 0, 0, 0, 0};
    return kind == 's' ? sat : kind == 't' ? terrestrial : cable;
}
// How many fields a line must give at least before enigma2 takes it.
inline std::size_t required_fields(char kind) { return kind == 's' ? 6 : kind == 't' ? 9 : 2; }

namespace detail {

inline std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

template <typename T>
bool number(std::string_view text, T& value, int base) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc{} && end == text.data() + text.size();
}

// The colon fields of a transponder line after its letter, as sscanf takes them: decimals
// up to the first that is none.
inline bool transponder_fields(char kind, std::string_view text, std::vector<std::int64_t>& fields) {
    fields = defaults(kind);
    std::size_t given = 0;
    for (std::string_view part : split(text, ':')) {
        std::int64_t value;
        if (given == fields.size() || !number(part, value, 10)) break;
        fields[given++] = value;
    }
    if (given < required_fields(kind)) return false;
    if (kind == 's' && fields[4] < 0) fields[4] += 3600;
    return true;
}

inline bool key(std::string_view text, LoadedTransponder& t) {
    const auto parts = split(text, ':');
    return parts.size() == 3 && number(parts[0], t.name_space, 16) && number(parts[1], t.tsid, 16) &&
           number(parts[2], t.onid, 16);
}

// "sid:ns:tsid:onid:type:number[:source_id]"; six fields at least.
inline bool service_key(std::string_view text, LoadedService& s) {
    const auto parts = split(text, ':');
    std::int64_t number_field;
    if (parts.size() < 6 || !number(parts[0], s.sid, 16) || !number(parts[1], s.name_space, 16) ||
        !number(parts[2], s.tsid, 16) || !number(parts[3], s.onid, 16) || !number(parts[4], s.type, 10) ||
        !number(parts[5], number_field, 10))
        return false;
    return parts.size() < 7 || number(parts[6], s.source_id, 16);
}

// The items of the provider line, split at commas; the reading stops at the first piece
// that is no "X:" item, as enigma2's does.
inline bool items(std::string_view text, LoadedService& s) {
    for (std::string_view item : split(text, ',')) {
        if (item.size() < 2 || item[1] != ':') break;
        const std::string_view value = item.substr(2);
        switch (item[0]) {
        case 'p': s.provider = value; break;
        case 'c': {
            int index;
            std::uint32_t pid;
            if (value.size() < 3 || !number(value.substr(0, 2), index, 10) || !number(value.substr(2), pid, 16))
                return false;
            s.cache[index] = pid;
            break;
        }
        case 'C': {
            std::uint32_t id;
            if (!number(value, id, 16)) return false;
            s.ca_ids.push_back(id);
            break;
        }
        case 'f':
            if (!number(value, s.flags, 16)) return false;
            break;
        default: s.other_items.emplace_back(item);
        }
    }
    return true;
}

// The file's lines without their LF; an error for a CR, a line past the reader's buffer, or
// a last line without its LF.
inline bool lines(std::string_view bytes, std::size_t buffer, std::vector<std::string_view>& out, std::string& error) {
    std::size_t number = 0;
    while (!bytes.empty()) {
        ++number;
        const std::size_t lf = bytes.find('\n');
        if (lf == std::string_view::npos) return error = "no LF at the end", false;
        const std::string_view line = bytes.substr(0, lf);
        if (line.find('\r') != std::string_view::npos) return error = "CR in line " + std::to_string(number), false;
        if (lf + 1 > buffer - 1) return error = "line " + std::to_string(number) + " is too long", false;
        out.push_back(line);
        bytes.remove_prefix(lf + 1);
    }
    return true;
}

inline Loaded load_v4(const std::vector<std::string_view>& lines) {
    Loaded loaded;
    loaded.version = 4;
    std::size_t i = 1;
    const auto fail = [&](const std::string& why) {
        loaded.error = why + " at line " + std::to_string(i + 1);
        return loaded;
    };
    if (i >= lines.size() || lines[i++] != "transponders") return fail("no transponders line");
    for (;;) {
        if (i >= lines.size()) return fail("no end of the transponders");
        if (lines[i] == "end") {
            ++i;
            break;
        }
        LoadedTransponder t;
        if (!key(lines[i++], t)) return fail("bad transponder key");
        if (i >= lines.size()) return fail("no transponder data");
        const std::string_view data = lines[i++];
        if (data.size() < 3 || data[0] != '\t' || data[2] != ' ') return fail("bad transponder data");
        t.kind = data[1];
        if (!transponder_fields(t.kind, data.substr(3), t.fields)) return fail("too few transponder fields");
        if (i >= lines.size() || lines[i++] != "/") return fail("no / after a transponder");
        loaded.transponders.push_back(std::move(t));
    }
    if (i >= lines.size() || lines[i++] != "services") return fail("no services line");
    for (;;) {
        if (i >= lines.size()) return fail("no end of the services");
        if (lines[i] == "end") break;
        LoadedService s;
        if (!service_key(lines[i++], s)) return fail("bad service key");
        if (i + 1 >= lines.size()) return fail("a service cut short");
        s.name = lines[i++];
        const std::string_view third = lines[i++];
        if (third.size() > 1 && third[1] != ':') s.provider = third;
        else if (!items(third, s)) return fail("bad service item");
        loaded.services.push_back(std::move(s));
    }
    return loaded;
}

inline Loaded load_v5(const std::vector<std::string_view>& lines) {
    Loaded loaded;
    loaded.version = 5;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const auto fail = [&](const std::string& why) {
            loaded.error = why + " at line " + std::to_string(i + 1);
            return loaded;
        };
        if (line.substr(0, 2) == "t:") {
            LoadedTransponder t;
            const auto parts = split(line.substr(2), ',');
            if (parts.size() < 2 || !key(parts[0], t)) return fail("bad transponder key");
            if (parts[1].size() < 3 || parts[1][1] != ':') return fail("bad transponder data");
            t.kind = parts[1][0];
            if (!transponder_fields(t.kind, parts[1].substr(2), t.fields)) return fail("too few transponder fields");
            for (std::size_t p = 2; p < parts.size(); ++p) {
                const auto option = split(parts[p], ':');
                std::int64_t a, b, c;
                if (option[0] == "MIS/PLS" && option.size() == 4 && number(option[1], a, 10) &&
                    number(option[2], b, 10) && number(option[3], c, 10)) {
                    t.fields[11] = a, t.fields[12] = b, t.fields[13] = c;
                } else if (option[0] == "T2MI" && option.size() == 3 && number(option[1], a, 10) &&
                           number(option[2], b, 10)) {
                    t.fields[14] = a, t.fields[15] = b;
                } else {
                    return fail("unknown transponder option");
                }
            }
            loaded.transponders.push_back(std::move(t));
        } else if (line.substr(0, 2) == "s:") {
            LoadedService s;
            const std::size_t open = line.find(",\"");
            if (open == std::string_view::npos || !service_key(line.substr(2, open - 2), s))
                return fail("bad service key");
            const std::string_view named = line.substr(open + 2);
            const std::size_t close = named.find('"');  // the name ends at the first quote
            if (close == std::string_view::npos) return fail("unterminated name");
            s.name = named.substr(0, close);
            std::string_view rest = named.substr(close + 1);
            if (!rest.empty()) {
                if (rest[0] != ',') return fail("bad service items");
                if (!items(rest.substr(1), s)) return fail("bad service item");
            }
            loaded.services.push_back(std::move(s));
        }
    }
    return loaded;
}

}  // namespace detail

// What enigma2 loads from a lamedb of either version; error set where it would refuse or
// misread it. Version 4 lines go through a 256-byte buffer, version 5 lines a 1024-byte one.
inline Loaded load_lamedb(std::string_view bytes) {
    Loaded loaded;
    const std::size_t first = bytes.find('\n');
    const std::string_view header = bytes.substr(0, first);
    const int version = header == "eDVB services /4/" ? 4 : header == "eDVB services /5/" ? 5 : 0;
    if (version == 0) {
        loaded.error = "not a lamedb of version 4 or 5";
        return loaded;
    }
    std::vector<std::string_view> lines;
    if (!detail::lines(bytes, version == 4 ? 256 : 1024, lines, loaded.error)) return loaded;
    return version == 4 ? detail::load_v4(lines) : detail::load_v5(lines);
}

}  // namespace quorvel::enigma2_rules
