// The writer for every generation: one walk over the model, each element spelled by the generation's table.
#include "zapit/model_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "convert/block_writer.h"

namespace quorvel {

using namespace std::string_view_literals;

namespace {

constexpr std::size_t name_prefetch_distance = 16;

class Writer : public BlockWriter {
public:
    Writer(const ChannelModel& model, const GenerationTable& table, ByteSink& out)
        : BlockWriter(out), model_(model), table_(table) {}

    void header() {
        if (table_.utf8) {
            put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<zapit api=\""sv);
            put(table_.api);
            put("\">\r\n"sv);
        } else {
            put("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<zapit>\r\n"sv);
        }
    }

    // One attribute of an element as it is written: its text up to the value's opening quote
    // made once, so that writing a channel is a run of appends.
    // Each case is one piece, so that an attribute is a few copies.
    struct Attribute {
        std::string lead;    // attributes before it whose text never changes, and  name="
        std::string absent;  // those and  name="fallback" for a value not given, or those alone
        const AttributeRule* rule;
    };
    struct Element {
        std::string opening;  // <name
        std::vector<Attribute> attributes;
        std::string closing;  // fixed attributes after the last value
    };
    // Where the values only newer generations carry are known to be absent (a service
    // without a side record), they are written as their fixed fallbacks, once, here.
    static Element compile(const ElementRule& rule, bool without_extras = false) {
        Element element;
        element.opening.append("<").append(rule.name);
        std::string fixed;
        for (const AttributeRule& attribute : rule.attributes) {
            std::string opening;
            opening.append(" ").append(attribute.name).append("=\"");
            const bool extra = without_extras && attribute.field != Field::name &&
                               attribute.field != Field::service_id && attribute.field != Field::service_type;
            if (extra) {
                if (!attribute.fallback.empty()) fixed.append(opening).append(attribute.fallback).append("\"");
                continue;
            }
            std::string lead = fixed + opening;
            std::string absent = attribute.fallback.empty() ? fixed : lead;
            if (!attribute.fallback.empty()) absent.append(attribute.fallback).append("\"");
            element.attributes.push_back({std::move(lead), std::move(absent), &attribute});
            fixed.clear();
        }
        element.closing = std::move(fixed);
        return element;
    }

    // <name a="..." b="..."
    template <typename Get>
    void element(std::string_view indent, const Element& compiled, Get get, TextRef name) {
        put(indent);
        put(compiled.opening);
        for (const Attribute& attribute : compiled.attributes) {
            const AttributeRule& rule = *attribute.rule;
            if (rule.field == Field::name) {
                put(attribute.lead);
                text(model_.name_of(name));
                put('"');
                continue;
            }
            std::uint32_t value = get(rule.field);
            if (rule.format == ValueFormat::fec || rule.format == ValueFormat::combined_fec) {
                bool exact;
                value = fec_code_written(table_, rule.format, value, get(Field::system), get(Field::modulation), exact);
            }
            if (value == no_value || (rule.format == ValueFormat::position && value == 0)) {
                put(attribute.absent);
                continue;
            }
            put(attribute.lead);
            number(rule, value);
            put('"');
        }
        put(compiled.closing);
    }

    //  u="..." n="..."
    void stream_entry(const BouquetEntry& entry) {
        put(" u=\""sv);
        text(model_.name_of(entry.url));
        put("\" n=\""sv);
        text(model_.name_of(entry.name));
        put('"');
    }

private:
    void number(const AttributeRule& attribute, std::uint32_t value) {
        if (attribute.format == ValueFormat::hex) return hex(value, attribute.width);
        // Room for the widest: a frequency in Hz.
        char* at = room(24);
        char* end;
        switch (attribute.format) {
        case ValueFormat::signed_decimal:
        case ValueFormat::position:
            end = std::to_chars(at, at + 24, static_cast<std::int32_t>(value)).ptr;
            break;
        case ValueFormat::terrestrial_frequency:
            end = std::to_chars(at, at + 24, std::uint64_t{value} * 1000).ptr;
            break;
        default:
            end = std::to_chars(at, at + 24, value).ptr;
        }
        end_at(end);
    }

    // Names: UTF-8 in the api generations; in the layouts ISO-8859-1 written as the channel-list
    // conversion writes it (bytes above 127 as decimal references), and a character beyond
    // ISO-8859-1 as a hexadecimal reference, so that nothing is dropped or replaced.
    static bool plain(unsigned char c, bool utf8) {
        return c >= 0x20 && c != '"' && c != '&' && c != '<' && c != '>' && (utf8 || c < 0x80);
    }

    void text(std::string_view utf8) {
        for (std::size_t i = 0; i < utf8.size();) {
            // Most names are letters and digits only: copied a run at a time.
            std::size_t run = i;
            while (run < utf8.size() && plain(static_cast<unsigned char>(utf8[run]), table_.utf8)) ++run;
            if (run != i) {
                put(utf8.substr(i, run - i));
                i = run;
                if (i == utf8.size()) break;
            }
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                ++i;
                switch (c) {
                case '"': put("&quot;"sv); break;
                case '&': put("&amp;"sv); break;
                case '<': put("&lt;"sv); break;
                case '>':
                    if (table_.utf8) put("&gt;"sv);
                    else put('>');
                    break;
                default:
                    if (c >= 0x20) put(static_cast<char>(c));
                }
                continue;
            }
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
            bool valid = length > 1 && i + length <= utf8.size();
            for (std::size_t k = 1; valid && k < length; ++k) {
                const auto next = static_cast<unsigned char>(utf8[i + k]);
                valid = (next & 0xC0) == 0x80;
                code = code << 6 | (next & 0x3F);
            }
            if (!valid) code = c, i += 1;  // a stray byte is taken as the ISO-8859-1 character it names
            else i += length;
            // The in-name markers carry no text.
            if (code == 0x81 || code == 0x82 || code == 0x86 || code == 0x87 || code == 0x8A) continue;
            if (table_.utf8) {
                if (!valid) {
                    put(static_cast<char>(0xC0 | code >> 6));
                    put(static_cast<char>(0x80 | (code & 0x3F)));
                } else {
                    put(utf8.substr(i - length, length));
                }
                continue;
            }
            char digits[16];
            if (code <= 0xFF) {
                put("&#"sv);
                put(std::string_view(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, code).ptr - digits)));
            } else {
                put("&#x"sv);
                char* end = std::to_chars(digits, digits + sizeof digits, code, 16).ptr;
                for (char* d = digits; d != end; ++d)
                    if (*d >= 'a') *d = static_cast<char>(*d - 'a' + 'A');
                put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
            }
            put(';');
        }
    }

    const ChannelModel& model_;
    const GenerationTable& table_;
};

const ElementRule* network_rule(const GenerationTable& table, NetworkKind kind) {
    const ElementRule& rule =
        kind == NetworkKind::sat ? table.sat : kind == NetworkKind::terrestrial ? table.terrestrial : table.cable;
    return rule.name.empty() ? nullptr : &rule;
}

}  // namespace

bool write_services_file(const ChannelModel& model, const GenerationTable& table, ByteSink& out) {
    Writer writer(model, table, out);
    writer.header();
    // The layouts as the channel-list conversion writes them: sat and transponder lines at
    // the margin, channels two tabs in, an empty line after the last transponder and the sat.
    const std::string_view network_indent = table.layout ? ""sv : "\t"sv;
    const std::string_view transponder_indent = table.layout ? ""sv : "\t\t"sv;
    const std::string_view service_indent = table.layout ? "\t\t"sv : "\t\t\t"sv;
    const Writer::Element transponder_elements[] = {Writer::compile(table.sat_transponder),
                                                    Writer::compile(table.terrestrial_transponder),
                                                    Writer::compile(table.cable_transponder)};
    const Writer::Element service_element = Writer::compile(table.service);
    const Writer::Element plain_service_element = Writer::compile(table.service, true);
    for (const Network& network : model.networks) {
        const ElementRule* rule = network_rule(table, network.kind);
        if (!rule) continue;
        writer.element(network_indent, Writer::compile(*rule), [&](Field field) { return network.get(field); },
                       network.name);
        writer.put(">\r\n"sv);
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            const Transponder& transponder = model.transponders[network.first_transponder + t];
            writer.element(transponder_indent, transponder_elements[static_cast<int>(network.kind)],
                           [&](Field field) {
                               // The PLP is what tells DVB-T2 where no sys is written.
                               if (field != Field::stream_id || network.kind != NetworkKind::terrestrial)
                                   return transponder.get(field);
                               if (transponder.get(Field::system) != system_dvb_t2) return no_value;
                               return transponder.has(field) ? transponder.get(field) : 0;
                           },
                           TextRef{});
            writer.put(">\r\n"sv);
            for (std::uint32_t s = 0; s < transponder.service_count; ++s) {
                const std::size_t index = transponder.first_service + s;
                const Service& service = model.services[index];
                // Names and side records are stored in the order they were read, which need not
                // be this one: ask for those a few channels ahead while this one is written.
                if (index + name_prefetch_distance < model.services.size()) {
                    const Service& ahead = model.services[index + name_prefetch_distance];
                    __builtin_prefetch(model.text.data() + ahead.name.offset);
                    if (ahead.extra != no_extra) {
                        const char* extra = reinterpret_cast<const char*>(&model.extras[ahead.extra]);
                        __builtin_prefetch(extra);
                        __builtin_prefetch(extra + sizeof(ServiceExtra) - 1);
                    }
                }
                if (service.extra == no_extra)
                    writer.element(service_indent, plain_service_element,
                                   [&](Field field) { return field == Field::service_id ? service.service_id
                                                                                        : service.service_type; },
                                   service.name);
                else
                    writer.element(service_indent, service_element,
                                   [&](Field field) { return model.service_value(service, field); }, service.name);
                writer.put("/>\r\n"sv);
                if (!writer.flush_if_full()) return false;
            }
            if (table.layout) writer.put(t + 1 == network.transponder_count ? "</transponder>\r\n\r\n"sv : "</transponder>\r\n"sv);
            else writer.put("\t\t</"sv), writer.put(table.sat_transponder.name), writer.put(">\r\n"sv);
        }
        writer.put(network_indent);
        writer.put("</"sv);
        writer.put(rule->name);
        writer.put(table.layout ? ">\r\n\r\n"sv : ">\r\n"sv);
    }
    writer.put("</zapit>\r\n"sv);
    return writer.flush();
}

bool write_bouquets_file(const ChannelModel& model, const GenerationTable& table, ByteSink& out) {
    Writer writer(model, table, out);
    writer.header();
    const Writer::Element bouquet_element = Writer::compile(table.bouquet);
    const Writer::Element entry_element = Writer::compile(table.entry);
    for (const Bouquet& bouquet : model.bouquets) {
        writer.element("\t"sv, bouquet_element, [&](Field field) { return bouquet.get(field); }, bouquet.name);
        writer.put(">\r\n"sv);
        for (std::uint32_t e = 0; e < bouquet.entry_count; ++e) {
            const BouquetEntry& entry = model.entries[bouquet.first_entry + e];
            if (entry.url.length != 0) {
                // A web stream, named by its address; the route leaves streams only to api 4.
                writer.put("\t\t<"sv);
                writer.put(table.entry.name);
                writer.stream_entry(entry);
            } else {
                writer.element("\t\t"sv, entry_element, [&](Field field) { return entry.get(field); }, entry.name);
            }
            writer.put("/>\r\n"sv);
            if (!writer.flush_if_full()) return false;
        }
        writer.put("\t</"sv);
        writer.put(table.bouquet.name);
        writer.put(">\r\n"sv);
    }
    writer.put("</zapit>\r\n"sv);
    return writer.flush();
}

}  // namespace quorvel
