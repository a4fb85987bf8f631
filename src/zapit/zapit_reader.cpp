// The zapit reader: libxml2's SAX2 interface fed in blocks, every generation through its table.
#include "zapit/zapit_reader.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "channellist/channel_list.h"
#include "channellist/channel_record.h"
#include "channellist/record_list.h"
#include "convert/messages.h"
#include "convert/opening.h"
#include "zapit/generation.h"

namespace quorvel {

namespace {

// No network, no document type, errors collected rather than printed.
constexpr int parse_options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;

// Blocks handed to the parser: its buffer stays this small whatever the file's size.
constexpr std::size_t feed_size = std::size_t{64} << 10;

std::string_view view(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : std::string_view(); }

bool has_attribute(int count, const xmlChar** attributes, std::string_view name) {
    for (int i = 0; i < count; ++i)
        if (view(attributes[5 * i]) == name) return true;
    return false;
}

// Some of the parser's complaints (an input its encoding cannot decode) bypass the handler
// and go to standard error; a program's messages are its own, so they are dropped here and
// the failure is told from the parse itself.
void ignore_generic_error(void*, const char*, ...) {}
void silence_generic_errors() { xmlSetGenericErrorFunc(nullptr, ignore_generic_error); }

struct ContextFree {
    void operator()(xmlParserCtxt* context) const {
        if (context->myDoc) xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
};

enum class Place { outside, root, network, transponder, service, bouquet, entry, skipped };

class SaxReader {
public:
    SaxReader(std::string_view file_name, ChannelModel& model, const FileView* view)
        : file_name_(file_name), model_(model), view_(view) {}

    bool run(std::string_view bytes, ZapitFile& file, std::string& error);

    static void start_element(void* data, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
                              int count, int, const xmlChar** attributes) {
        static_cast<SaxReader*>(data)->on_start(view(name), count, attributes);
    }
    static void end_element(void* data, const xmlChar*, const xmlChar*, const xmlChar*) {
        static_cast<SaxReader*>(data)->on_end();
    }
    static void internal_subset(void* data, const xmlChar*, const xmlChar*, const xmlChar*) {
        auto* reader = static_cast<SaxReader*>(data);
        // Channel lists declare no document type; one that does may define entities we will not expand.
        reader->fail_plain(format_text("ERROR:\r\n\r\n'%s' declares a document type; channel lists have none.",
                                       reader->name().c_str()));
    }
    static void structured_error(void* data, xmlErrorPtr problem) {
        auto* reader = static_cast<SaxReader*>(data);
        if (reader->parse_problem_seen_ || !problem || problem->level < XML_ERR_ERROR) return;
        reader->parse_problem_seen_ = true;
        reader->parse_line_ = problem->line;
        reader->parse_column_ = problem->int2;
        reader->parse_message_ = problem->message ? problem->message : "";
    }

private:
    std::string name() const { return std::string(file_name_); }

    void fail_plain(std::string text) {
        if (failed_) return;
        failed_ = true;
        error_ = std::move(text);
        if (context_) xmlStopParser(context_);
    }

    void fail(const std::string& what) {
        fail_plain(format_text("ERROR:\r\n\r\n'%s', line %d: %s", name().c_str(),
                               context_ ? xmlSAX2GetLineNumber(context_) : 0, what.c_str()));
    }

    void on_start(std::string_view element, int count, const xmlChar** attributes);
    // An element without an attribute every reader of it needs.
    void missing(std::string_view element, const ElementRule& rule, Field field) {
        std::string_view attribute = "id";
        for (const AttributeRule& r : rule.attributes)
            if (r.field == field) attribute = r.name;
        fail(format_text("<%.*s> has no %.*s", static_cast<int>(element.size()), element.data(),
                         static_cast<int>(attribute.size()), attribute.data()));
    }
    void on_end() {
        if (depth_ > 0) --depth_;
        if (depth_ == 0 && saw_root_) root_closed_ = true;
        if (depth_ < places_.size()) places_.resize(depth_);
    }

    // The root: api 2 to 4 say which they are; the layouts say nothing.
    bool start_root(std::string_view element, int count, const xmlChar** attributes);
    const AttributeRule* rule_for(const ElementRule& element, const ElementRule* layout_twin, std::string_view name);
    void note_layout_mark(const AttributeRule& rule, std::string_view text) {
        if (rule.name == "position") marks_.position = true;
        // The new-to-old bouquets conversion drops every tsid but keeps a sat_position that is
        // not 0, so only a tsid tells the new layout.
        else if (rule.name == "tsid") marks_.bouquet_marks = true;
        else if (rule.name == "inversion" && !marks_.seen_transponder) marks_.inversion = true;
        else if (rule.name == "channel_nr" && !marks_.seen_channel) marks_.channel_nr = true;
        else if (rule.name == "service_type" && !marks_.seen_channel) marks_.type_digits = text.size();
    }
    template <typename Store>
    void read_attributes(const ElementRule& element, const ElementRule* layout_twin, int count,
                         const xmlChar** attributes, Store store);
    std::optional<std::uint32_t> parse_value(const AttributeRule& rule, std::string_view text);
    // An attribute's text as the file means it (held until the next call).
    std::string_view without_decoded_ampersands(std::string_view text);

    std::string_view file_name_;
    ChannelModel& model_;
    const FileView* view_;
    xmlParserCtxt* context_ = nullptr;
    const GenerationTable* table_ = nullptr;  // the api generation; null for the layouts
    bool layout_ = false;
    // What tells the layouts apart. Each layout conversion leaves the other layout's marks
    // where their value is not 0, so where both stand, the width of the service type
    // decides: the old layout writes four digits, the new one two.
    struct LayoutMarks {
        bool seen_channel = false;
        bool channel_nr = false;
        std::size_t type_digits = 0;
        bool seen_transponder = false;
        bool inversion = false;
        bool position = false;      // on any sat
        bool bouquet_marks = false;  // a tsid on any bouquet channel
    } marks_;
    Generation layout_generation() const;
    std::optional<ZapitContent> content_;
    std::vector<Place> places_;
    std::size_t depth_ = 0;
    bool saw_root_ = false;
    bool root_closed_ = false;
    bool entry_seen_ = false;
    std::size_t unknown_entries_ = 0;  // elements in a bouquet that are no entry of its generation
    std::string decoded_;

    bool failed_ = false;
    std::string error_;
    bool parse_problem_seen_ = false;
    int parse_line_ = 0;
    int parse_column_ = 0;
    std::string parse_message_;
};

bool SaxReader::start_root(std::string_view element, int count, const xmlChar** attributes) {
    if (element != "zapit") {
        fail_plain(format_text("ERROR:\r\n\r\n'%s' is no zapit file: its root element is <%.*s>, not <zapit>.",
                               name().c_str(), static_cast<int>(element.size()), element.data()));
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (view(attributes[5 * i]) != "api") continue;
        const std::string_view api(reinterpret_cast<const char*>(attributes[5 * i + 3]),
                                   static_cast<std::size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]));
        for (Generation generation : {Generation::api2, Generation::api3, Generation::api4})
            if (generation_table(generation).api == api) table_ = &generation_table(generation);
        if (!table_) {
            fail_plain(format_text("ERROR:\r\n\r\n'%s' is written for zapit api=\"%.*s\", which Quorvel does not know: "
                                   "it reads the old and the new layout and api 2, 3 and 4.",
                                   name().c_str(), static_cast<int>(api.size()), api.data()));
            return false;
        }
    }
    layout_ = table_ == nullptr;
    return true;
}

const AttributeRule* SaxReader::rule_for(const ElementRule& element, const ElementRule* layout_twin,
                                         std::string_view name) {
    for (const AttributeRule& rule : element.attributes)
        if (rule.name == name) return &rule;
    if (layout_twin)
        for (const AttributeRule& rule : layout_twin->attributes)
            if (rule.name == name) return &rule;
    return nullptr;
}

std::optional<std::uint32_t> SaxReader::parse_value(const AttributeRule& rule, std::string_view text) {
    const auto bad = [&](const char* kind) {
        fail(format_text("%.*s=\"%.*s\" is not %s", static_cast<int>(rule.name.size()), rule.name.data(),
                         static_cast<int>(std::min<std::size_t>(text.size(), 40)), text.data(), kind));
        return std::nullopt;
    };
    switch (rule.format) {
    case ValueFormat::text:
        return std::nullopt;
    case ValueFormat::hex: {
        // The tsid the bouquets conversion leaves for the tsid update names no transport stream yet.
        if (text == "????" && rule.field == Field::entry_transport_stream_id) return no_value;
        std::uint32_t value = 0;
        if (text.empty() || text.size() > 4) return bad("a 16-bit hexadecimal number");
        for (char c : text) {
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else return bad("a 16-bit hexadecimal number");
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return value;
    }
    default:
        break;
    }
    const bool negative = !text.empty() && text.front() == '-';
    const bool signed_ok = rule.format == ValueFormat::signed_decimal || rule.format == ValueFormat::position;
    std::string_view digits = negative && signed_ok ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 10) return bad("a number");
    unsigned long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return bad("a number");
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value >= no_value) return bad("a number in range");
    switch (rule.format) {
    case ValueFormat::signed_decimal:
        return static_cast<std::uint32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
    case ValueFormat::position:
        if (value == 0) return no_value;  // the layouts' placeholder
        return static_cast<std::uint32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
    case ValueFormat::frequency:
        return static_cast<std::uint32_t>(value < 20000 ? value * 1000 : value);
    case ValueFormat::symbol_rate:
        return static_cast<std::uint32_t>(value < 50000 ? value * 1000 : value);
    case ValueFormat::terrestrial_frequency:
        return static_cast<std::uint32_t>(value < 1000000 ? value : (value + 500) / 1000);
    case ValueFormat::cable_frequency:
        return static_cast<std::uint32_t>(value > 1000000 ? (value + 500) / 1000 : value);
    case ValueFormat::fec:
        // The layouts are told apart only at the end; their codes are mapped then.
        return layout_ ? static_cast<std::uint32_t>(value) : fec_from_file(*table_, static_cast<std::uint32_t>(value));
    default:
        return static_cast<std::uint32_t>(value);
    }
}

std::string_view SaxReader::without_decoded_ampersands(std::string_view text) {
    if (text.find('&') == std::string_view::npos) return text;
    // Without entity substitution the parser hands every ampersand it decoded on as
    // "&#38;", and nothing else with an ampersand: so this undoes exactly that.
    decoded_.clear();
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 5, "&#38;") == 0) {
            decoded_ += '&';
            at += 5;
        } else {
            decoded_ += text[at++];
        }
    }
    return decoded_;
}

template <typename Store>
void SaxReader::read_attributes(const ElementRule& element, const ElementRule* layout_twin, int count,
                                const xmlChar** attributes, Store store) {
    for (int i = 0; i < count && !failed_; ++i) {
        const AttributeRule* rule = rule_for(element, layout_twin, view(attributes[5 * i]));
        if (!rule) continue;
        std::string_view text(reinterpret_cast<const char*>(attributes[5 * i + 3]),
                              static_cast<std::size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]));
        text = without_decoded_ampersands(text);
        if (layout_) note_layout_mark(*rule, text);
        if (rule->format == ValueFormat::text) {
            store(*rule, no_value, model_.store_kept(text));
            continue;
        }
        const auto value = parse_value(*rule, text);
        if (failed_) return;
        store(*rule, value.value_or(no_value), TextRef{});
    }
}

void SaxReader::on_start(std::string_view element, int count, const xmlChar** attributes) {
    if (failed_) return;
    ++depth_;
    const Place parent = places_.empty() ? Place::outside : places_.back();
    Place place = Place::skipped;
    // A bouquets file's generation shows in its entries, never in its root: files written
    // before late 2014 (and other editors' files today) hold <S> entries under a plain <zapit>.
    if (parent == Place::bouquet && !entry_seen_) {
        entry_seen_ = true;
        if (element == "S" && layout_) table_ = &generation_table(Generation::api4), layout_ = false;
        else if (element == "channel" && table_) table_ = nullptr, layout_ = true;
    }
    // The layouts share their element names; what one layout lacks, the other's table knows.
    const GenerationTable& own = table_ ? *table_ : generation_table(Generation::new_layout);
    const GenerationTable* twin = table_ ? nullptr : &generation_table(Generation::old_layout);
    const auto twin_of = [&](const ElementRule GenerationTable::*member) { return twin ? &(twin->*member) : nullptr; };

    switch (parent) {
    case Place::outside:
        if (!start_root(element, count, attributes)) return;
        saw_root_ = true;
        place = Place::root;
        break;
    case Place::root: {
        NetworkKind kind;
        const ElementRule* rule = nullptr;
        if (element == own.sat.name) rule = &own.sat, kind = NetworkKind::sat;
        else if (!own.terrestrial.name.empty() && element == own.terrestrial.name) rule = &own.terrestrial, kind = NetworkKind::terrestrial;
        else if (!own.cable.name.empty() && element == own.cable.name) rule = &own.cable, kind = NetworkKind::cable;
        if (rule && content_.value_or(ZapitContent::services) == ZapitContent::services) {
            content_ = ZapitContent::services;
            Network network;
            network.kind = kind;
            network.first_transponder = static_cast<std::uint32_t>(model_.transponders.size());
            read_attributes(*rule, kind == NetworkKind::sat ? twin_of(&GenerationTable::sat) : nullptr, count,
                            attributes, [&](const AttributeRule& r, std::uint32_t value, TextRef text) {
                                if (r.field == Field::name) network.name = text;
                                else network.set(r.field, value);
                            });
            model_.networks.push_back(network);
            place = Place::network;
        } else if (element == own.bouquet.name && content_.value_or(ZapitContent::bouquets) == ZapitContent::bouquets) {
            content_ = ZapitContent::bouquets;
            Bouquet bouquet;
            bouquet.first_entry = static_cast<std::uint32_t>(model_.entries.size());
            read_attributes(own.bouquet, twin_of(&GenerationTable::bouquet), count, attributes,
                            [&](const AttributeRule& r, std::uint32_t value, TextRef text) {
                                if (r.field == Field::name) bouquet.name = text;
                                else bouquet.set(r.field, value);
                            });
            model_.bouquets.push_back(bouquet);
            place = Place::bouquet;
        }
        break;
    }
    case Place::network:
        if (element == own.sat_transponder.name) {
            Transponder transponder;
            transponder.first_service = static_cast<std::uint32_t>(model_.services.size());
            const NetworkKind kind = model_.networks.back().kind;
            // The receiver reads every TS by what it holds, never by the root's api: with a
            // sys, mod and a plain fec; without, a satellite's fec is the combined code.
            const GenerationTable& rules =
                table_ && kind == NetworkKind::sat && has_attribute(count, attributes, "sys")
                    ? generation_table(Generation::api4)
                : table_ && kind == NetworkKind::sat ? generation_table(Generation::api3)
                : table_                            ? generation_table(Generation::api4)
                                                    : own;
            const ElementRule& rule = transponder_rule(rules, kind);
            read_attributes(rule, twin_of(&GenerationTable::sat_transponder), count, attributes,
                            [&](const AttributeRule& r, std::uint32_t value, TextRef) {
                                if (r.format != ValueFormat::combined_fec || value == no_value) {
                                    transponder.set(r.field, value);
                                    return;
                                }
                                const CombinedCode code = combined_fec_from_file(value);
                                transponder.set(Field::fec, code.fec);
                                transponder.set(Field::system, code.system);
                                transponder.set(Field::modulation, code.modulation);
                            });
            if (!transponder.has(Field::system)) {
                if (kind == NetworkKind::cable) transponder.set(Field::system, system_dvb_c);
                // Only DVB-T2 has a PLP, so without a sys the PLP tells it.
                else if (kind == NetworkKind::terrestrial)
                    transponder.set(Field::system, transponder.has(Field::stream_id) ? system_dvb_t2 : system_dvb_t);
            }
            marks_.seen_transponder = true;
            if (!failed_ && !transponder.has(Field::transport_stream_id)) missing(element, rule, Field::transport_stream_id);
            model_.transponders.push_back(transponder);
            ++model_.networks.back().transponder_count;
            place = Place::transponder;
        }
        break;
    case Place::transponder:
        if (element == own.service.name) {
            Service service;
            read_attributes(own.service, twin_of(&GenerationTable::service), count, attributes,
                            [&](const AttributeRule& r, std::uint32_t value, TextRef text) {
                                if (r.field == Field::name) service.name = text;
                                else if (value != no_value) model_.set_service_value(service, r.field, value);
                            });
            marks_.seen_channel = true;
            if (!failed_ && service.service_id == no_value) missing(element, own.service, Field::service_id);
            model_.services.push_back(service);
            ++model_.transponders.back().service_count;
            place = Place::service;
        }
        break;
    case Place::bouquet:
        if (element == own.entry.name) {
            BouquetEntry entry;
            read_attributes(own.entry, twin_of(&GenerationTable::entry), count, attributes,
                            [&](const AttributeRule& r, std::uint32_t value, TextRef text) {
                                if (r.field == Field::name) entry.name = text;
                                else entry.set(r.field, value);
                            });
            // A web stream is named by its address instead of its ids (api 4's <S u n>).
            if (table_)
                for (int i = 0; i < count; ++i)
                    if (view(attributes[5 * i]) == "u") {
                        const std::string_view url(reinterpret_cast<const char*>(attributes[5 * i + 3]),
                                                   static_cast<std::size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]));
                        entry.url = model_.store(without_decoded_ampersands(url));
                    }
            if (!failed_ && entry.url.length == 0 && !entry.has(Field::entry_service_id))
                missing(element, own.entry, Field::entry_service_id);
            model_.entries.push_back(entry);
            ++model_.bouquets.back().entry_count;
            place = Place::entry;
        } else {
            ++unknown_entries_;
        }
        break;
    default:
        break;
    }
    places_.resize(depth_ - 1, Place::skipped);
    places_.push_back(place);
}

std::string trimmed(const std::string& message) {
    std::string text = message.empty() ? "not well-formed" : message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

Generation SaxReader::layout_generation() const {
    if (content_ == ZapitContent::bouquets)
        return marks_.bouquet_marks ? Generation::new_layout : Generation::old_layout;
    const bool new_marks = marks_.inversion || marks_.position;
    if (!new_marks) return Generation::old_layout;
    if (!marks_.channel_nr) return Generation::new_layout;
    return marks_.type_digits >= 4 ? Generation::old_layout : Generation::new_layout;
}

bool SaxReader::run(std::string_view bytes, ZapitFile& file, std::string& error) {
    if (bytes.empty()) {
        error = format_text("ERROR:\r\n\r\n'%s' is empty.", name().c_str());
        return false;
    }
    const std::size_t first_transponder = model_.transponders.size();
    const std::size_t first_entry = model_.entries.size();
    xmlInitParser();
    silence_generic_errors();
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = start_element;
    handler.endElementNs = end_element;
    handler.internalSubset = internal_subset;
    handler.serror = structured_error;
    // The first bytes let the parser see the encoding before anything else.
    const std::size_t head = std::min<std::size_t>(bytes.size(), 4);
    const std::string path = name();
    std::unique_ptr<xmlParserCtxt, ContextFree> context(
        xmlCreatePushParserCtxt(&handler, this, bytes.data(), static_cast<int>(head), path.c_str()));
    if (!context) throw std::bad_alloc();
    context_ = context.get();
    xmlCtxtUseOptions(context_, parse_options);
    for (std::size_t at = head; !failed_;) {
        const std::size_t size = std::min(feed_size, bytes.size() - at);
        const bool last = at + size == bytes.size();
        xmlParseChunk(context_, bytes.data() + at, static_cast<int>(size), last ? 1 : 0);
        at += size;
        if (view_) view_->forget_before(at - std::min(at, feed_size));
        if (last || context_->disableSAX || !context_->wellFormed) break;
    }
    if (failed_) {
        error = error_;
        return false;
    }
    if (!context_->wellFormed || parse_problem_seen_) {
        if (parse_line_ > 0)
            error = format_text("ERROR:\r\n\r\nThe XML of '%s' is malformed at line %d, column %d: %s", path.c_str(),
                                parse_line_, parse_column_, trimmed(parse_message_).c_str());
        else
            error = format_text("ERROR:\r\n\r\nThe XML of '%s' is malformed: %s", path.c_str(),
                                trimmed(parse_message_).c_str());
        return false;
    }
    // A parser that met bytes its encoding cannot have may stop without a word of its own.
    if (!saw_root_) {
        error = format_text("ERROR:\r\n\r\n'%s' is no zapit file: it has no <zapit> element.", path.c_str());
        return false;
    }
    if (!root_closed_) {
        error = format_text("ERROR:\r\n\r\nThe XML of '%s' is malformed: it ends inside the <zapit> element, "
                            "or holds bytes its encoding cannot have.",
                            path.c_str());
        return false;
    }
    file.content = content_.value_or(ZapitContent::services);
    // Bouquets that would be written empty are lost without a word: refused instead.
    if (file.content == ZapitContent::bouquets && model_.entries.size() == first_entry && unknown_entries_ > 0) {
        error = format_text("ERROR:\r\n\r\n'%s' holds bouquets, but none of their entries is one a receiver "
                            "reads (<S> or <channel>).",
                            path.c_str());
        return false;
    }
    // Only this file's transponders: the model may already hold a services file's, whose
    // codes were mapped by that file's own generation.
    const std::span<Transponder> own = std::span(model_.transponders).subspan(first_transponder);
    if (table_) {
        file.generation = table_->generation;
    } else {
        file.generation = layout_generation();
        const GenerationTable& layout = generation_table(file.generation);
        for (Transponder& transponder : own)
            transponder.set(Field::fec, transponder.has(Field::fec)
                                            ? fec_from_file(layout, transponder.get(Field::fec))
                                            : fec_auto);
        // The new layout's 0 is what the channel-list conversion (and other editors) write
        // where nothing is known; read as off, it would keep an inverting LNB from tuning.
        if (file.generation == Generation::new_layout)
            for (Transponder& transponder : own)
                if (transponder.get(Field::inversion) == 0) transponder.set(Field::inversion, 2);
    }
    if (table_)
        for (Transponder& transponder : own)
            if (!transponder.has(Field::fec)) transponder.set(Field::fec, fec_auto);
    return true;
}

}  // namespace

bool read_zapit_file(std::string_view bytes, std::string_view file_name, ChannelModel& model, ZapitFile& file,
                     std::string& error, const FileView* view) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = format_text("ERROR:\r\n\r\n'%.*s' is too large to be a channel list.", static_cast<int>(file_name.size()),
                            file_name.data());
        return false;
    }
    // Room for about what the file holds, so that the arrays need not move (and for a
    // moment be there twice) while they fill; room never written takes no memory of the
    // system's. Kept below the size that goes to large pages, where a first touch takes a
    // whole one; a larger list grows into them as it needs.
    const auto make_room = [&](auto& array, std::size_t wanted) {
        using Element = typename std::decay_t<decltype(array)>::value_type;
        const std::size_t most = (2 * large_page_size - 1) / sizeof(Element);
        const std::size_t room = std::min(wanted, most > array.size() ? most - array.size() : 0);
        if (array.capacity() < array.size() + room) array.reserve(array.size() + room);
    };
    make_room(model.services, bytes.size() / 40);
    make_room(model.entries, bytes.size() / 40);
    make_room(model.text, bytes.size() / 3);
    SaxReader reader(file_name, model, view);
    return reader.run(bytes, file, error);
}

bool is_dvb_list(std::string_view bytes) {
    return bytes.size() >= place_of(RecordField::magic).width &&
           std::memcmp(bytes.data(), record_magic, place_of(RecordField::magic).width) == 0;
}

namespace {

// Where the records are asked for ahead of their reading, in records.
constexpr std::size_t record_prefetch_distance = 16;

// A record's ISO-8859-1 name into the model as UTF-8, kept as the model keeps a name: the
// control codes and the in-name markers left out, straight into the store.
TextRef store_latin1_name(ChannelModel& model, std::string_view latin1) {
    const auto offset = static_cast<std::uint32_t>(model.text.size());
    // Most names are plain ASCII letters and digits: those go in whole.
    const bool plain = std::all_of(latin1.begin(), latin1.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80;
    });
    if (plain) {
        model.text.insert(model.text.end(), latin1.begin(), latin1.end());
        return {offset, static_cast<std::uint32_t>(latin1.size())};
    }
    for (char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x81 || byte == 0x82 || byte == 0x86 || byte == 0x87 || byte == 0x8A) continue;
        if (byte < 0x80) {
            model.text.push_back(c);
        } else {
            model.text.push_back(static_cast<char>(0xC0 | byte >> 6));
            model.text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return {offset, static_cast<std::uint32_t>(model.text.size() - offset)};
}

// The record's FEC code as a code rate: 2/3/4 are 1/2, 2/3, 3/4; 5 and 6 both 5/6; 7 is
// 7/8; anything else leaves the choice to the tuner.
std::uint32_t fec_from_record(unsigned code) {
    switch (code) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: case 6: return 5;
    case 7: return 7;
    default: return fec_auto;
    }
}

}  // namespace

bool read_dvb_list(std::string_view bytes, std::string_view file_name, ChannelModel& model, std::string& error,
                   const FileView* view) {
    const std::size_t count = bytes.size() / record_size;  // a shorter tail is no record
    const auto record_at = [&](std::size_t k) -> const ChannelRecord& {
        // A record is bytes only, so it is read where it lies.
        return *reinterpret_cast<const ChannelRecord*>(bytes.data() + k * record_size);
    };
    // The sort keys, read once from front to back; the records themselves are read later,
    // in sorted order, so that the services and their names are stored in the order they
    // are written, with no copy of the records between. The working arrays in large pages
    // too: their first touches would otherwise cost more than the work done in them.
    ModelVector<std::uint32_t> keys;
    keys.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const ChannelRecord& record = record_at(k);
        if (std::memcmp(record.bytes, record_magic, place_of(RecordField::magic).width) != 0) {
            error = format_text(messages::invalid_entry, std::string(file_name).c_str(), static_cast<int>(k + 1));
            return false;
        }
        keys.push_back(field_value(record, RecordField::transport_stream_id) << 16 |
                       field_value(record, RecordField::service_id));
    }
    // The channel-list conversion's own order, equal keys included: the receiver keeps one
    // channel of an id, so the same list must give the same file whichever way it comes.
    ModelVector<std::uint32_t> order(count);
    if (!order_channel_entries(keys, order)) throw std::bad_alloc();
    ModelVector<std::uint32_t>().swap(keys);

    // The first record's name as the channel-list conversion takes it: the fallback only for a
    // name that is empty before its control codes are left out.
    Network sat;
    char first_name[name_length_limit];
    const std::size_t first_name_length = count > 0 ? clean_name(record_at(0), first_name) : 0;
    sat.name = first_name_length > 0 ? store_latin1_name(model, {first_name, first_name_length})
                                     : model.store(unknown_sat_name);
    sat.first_transponder = static_cast<std::uint32_t>(model.transponders.size());
    // The first record in sorted order gives the diseqc; the channel-list conversion writes
    // 0 for a list without records.
    sat.set(Field::diseqc, count > 0 ? field_value(record_at(order[0]), RecordField::diseqc) : 0);

    const std::size_t first = model.services.size();
    model.services.resize(first + count);
    // Room for every name at its longest, so that the store never moves; what is not
    // written takes no memory of the system's.
    model.text.reserve(model.text.size() + count * 2 * name_length_limit);
    for (std::size_t p = 0; p < count; ++p) {
        // The records come from all over the file: the ones a little further on in sorted
        // order are asked for meanwhile.
        if (p + record_prefetch_distance < count) __builtin_prefetch(&record_at(order[p + record_prefetch_distance]));
        const ChannelEntry entry = entry_of(record_at(order[p]));
        Service& service = model.services[first + p];
        service.service_id = entry.service_id;
        service.service_type = entry.service_type;
        service.name = store_latin1_name(model, {entry.name, entry.name_length});
        // A transponder for each run of one tsid in sorted order, from the run's first entry.
        if (p == 0 || entry.transport_stream_id != model.transponders.back().get(Field::transport_stream_id)) {
            Transponder transponder;
            transponder.set(Field::transport_stream_id, entry.transport_stream_id);
            transponder.set(Field::original_network_id, entry.original_network_id);
            transponder.set(Field::frequency, entry.frequency * 1000u);
            transponder.set(Field::symbol_rate, entry.symbol_rate * 1000u);
            transponder.set(Field::fec, fec_from_record(entry.fec));
            transponder.set(Field::polarization, entry.polarization);
            transponder.first_service = static_cast<std::uint32_t>(first + p);
            model.transponders.push_back(transponder);
            ++sat.transponder_count;
        }
        ++model.transponders.back().service_count;
    }
    // Every record is read: the memory of the mapped bytes can go.
    if (view) view->forget_before(bytes.size());
    model.networks.push_back(sat);
    return true;
}

}  // namespace quorvel
