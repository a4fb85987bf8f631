// The receiver's satellites.xml through libxml2, its codes mapped into the model's.
#include "receivers/satellites_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <memory>
#include <span>

#include "convert/opening.h"
#include "model/channel_model.h"
#include "enigma2/enigma2.h"

namespace quorvel {

namespace {

// No network, no DTD loading, no entity substitution: a channel list needs none of them,
// and each is a way for a hostile file to reach outside itself. Errors are collected, not
// printed. Big line numbers keep positions right in long lists.
constexpr int parse_options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;

// Deleter that lets a std::unique_ptr free the parsed document on every return path, including the
// early error returns in parse_scan_file.
struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct ContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// Only element nodes can match, so text, comment and whitespace children between elements are
// passed over; the name comparison is case-sensitive.
bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Copies libxml2's allocated value into a std::string and frees the original; nullopt means the
// attribute is absent, which differs from one present with an empty value.
std::optional<std::string> attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}


// The parser goes on reporting after the first fault; the first is the one to show.
struct FirstProblem {
    bool seen = false;
    int line = 0;
    int column = 0;
    std::string message;
};

// Registered as the parser's structured error handler; the code treats data as the parser context,
// whose _private points at the FirstProblem set up in parse_scan_file. Warnings below
// XML_ERR_ERROR are dropped, and after the first error every later report is ignored.
void keep_first_problem(void* data, xmlErrorPtr problem) {
    auto* context = static_cast<xmlParserCtxt*>(data);
    auto* first = static_cast<FirstProblem*>(context->_private);
    if (first->seen || !problem || problem->level < XML_ERR_ERROR) return;
    first->seen = true;
    first->line = problem->line;
    // libxml2 reports the column in int2.
    first->column = problem->int2;
    first->message = problem->message ? problem->message : "";
}

// Falls back to a generic text when libxml2 gave no message, and strips the trailing newline and
// spaces its messages end with so the error box line ends cleanly.
std::string trimmed_message(const std::string& message) {
    std::string text = message.empty() ? "not well-formed" : message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// Reads attributes of one file and remembers the first problem, with its line.
class Reader {
public:
    // file_name_ is only a view, so the name passed in must outlive the Reader; both callers pass
    // their own file_name parameter.
    explicit Reader(std::string_view file_name) : file_name_(file_name) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Keeps only the first failure: later faults in the same file leave error_ unchanged, so the
    // box shows the earliest line found.
    void fail(const xmlNode* node, const std::string& what) {
        if (failed()) return;
        error_ = format_text("ERROR:\r\n\r\n'%.*s', line %ld: %s", static_cast<int>(file_name_.size()),
                             file_name_.data(), xmlGetLineNo(node), what.c_str());
    }

    // Hexadecimal ids (either letter case), at most 16 bits.
    std::optional<unsigned> hex(const xmlNode* node, const char* name, bool required) {
        // For example "1a2B" gives 6699, while "10000" exceeds 0xFFFF and is reported as not a
        // valid hexadecimal number.
        return number(node, name, required, 16, 0xFFFF);
    }
    std::optional<unsigned> decimal(const xmlNode* node, const char* name, bool required,
                                    unsigned long long limit = UINT32_MAX) {
        return number(node, name, required, 10, limit);
    }
    // A missing attribute yields nullopt with no error recorded. "-192" parses as 192 and is
    // negated, while a lone "-" leaves an empty text that parse rejects.
    std::optional<int> signed_decimal(const xmlNode* node, const char* name) {
        auto text = attribute(node, name);
        if (!text) return std::nullopt;
        const bool negative = !text->empty() && text->front() == '-';
        auto value = parse(negative ? text->substr(1) : *text, 10, INT_MAX);
        if (!value) {
            fail(node, format_text("%s=\"%s\" is not a number", name, text->c_str()));
            return std::nullopt;
        }
        return negative ? -static_cast<int>(*value) : static_cast<int>(*value);
    }

private:
    // Accepts only bare digits: no sign, spaces or 0x prefix. Capping the text at 12 characters
    // keeps the running value far below the 64-bit limit even in base 16 (16^12 is 2^48), so the
    // limit check after the loop cannot be defeated by overflow.
    static std::optional<unsigned long long> parse(const std::string& text, int base, unsigned long long limit) {
        if (text.empty() || text.size() > 12) return std::nullopt;
        unsigned long long value = 0;
        for (char c : text) {
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else return std::nullopt;
            value = value * base + digit;
        }
        if (value > limit) return std::nullopt;
        return value;
    }

    // A missing attribute is an error only when required; an optional one is simply nullopt. A
    // present but unparsable value always fails.
    std::optional<unsigned> number(const xmlNode* node, const char* name, bool required, int base,
                                   unsigned long long limit) {
        auto text = attribute(node, name);
        if (!text) {
            if (required) fail(node, format_text("<%s> has no %s", reinterpret_cast<const char*>(node->name), name));
            return std::nullopt;
        }
        auto value = parse(*text, base, limit);
        if (!value) {
            fail(node, format_text("%s=\"%s\" is not a valid %s", name, text->c_str(),
                                   base == 16 ? "hexadecimal number" : "number"));
            return std::nullopt;
        }
        return static_cast<unsigned>(*value);
    }

    std::string_view file_name_;
    std::string error_;
};

// The units satellites.xml may leave open, as in the zapit files: a frequency below 20000 is MHz.
std::uint32_t frequency_in_khz(std::uint32_t value) { return value < 20000 ? value * 1000 : value; }

// Swallows libxml2's generic error output; the failure itself is still detected from the parse
// result.
void ignore_generic_error(void*, const char*, ...) {}

// Walks only direct children of parent, in document order; deeper descendants with the same name
// are not visited.
template <typename Visit>
void for_each_child(const xmlNode* parent, const char* name, Visit visit) {
    for (const xmlNode* child = parent->children; child; child = child->next)
        if (named(child, name)) visit(child);
}

// A <sat> without a position is skipped silently. With a malformed position, fail records the
// error and the satellite is skipped. A missing system reads as 0, DVB-S. A missing frequency is
// recorded as an error and stored as 0.
void read_satellites(const xmlNode* root, Reader& reader, std::vector<KnownTransponder>& out) {
    for_each_child(root, "sat", [&](const xmlNode* sat) {
        const auto position = reader.signed_decimal(sat, "position");
        if (!position) return;
        for_each_child(sat, "transponder", [&](const xmlNode* node) {
            const auto system = system_from_satellites(reader.decimal(node, "system", false, 255).value_or(0));
            // The receiver's other delivery systems say nothing about a satellite transponder.
            if (!system) return;
            KnownTransponder known;
            known.position = *position;
            known.frequency_khz = frequency_in_khz(reader.decimal(node, "frequency", true).value_or(0));
            known.polarization = reader.decimal(node, "polarization", false, 255).value_or(0);
            // Without fec_inner the transponder's fec stays unset rather than auto.
            if (const auto fec = reader.decimal(node, "fec_inner", false, 255))
                known.fec = fec_from_satellites(*fec, *system);
            known.system = *system;
            // A missing modulation reads as 0, which no table entry matches, so it becomes
            // modulation_auto.
            known.modulation = modulation_from_satellites(reader.decimal(node, "modulation", false, 255).value_or(0));
            out.push_back(known);
        });
    });
}

}  // namespace

namespace {

// satellites.xml carries the tuner driver's own codes, which are not the ones services.xml
// carries: copied unchanged, QPSK (1) would be read as QAM-16 and 8PSK (2) as QAM-32.
struct CodePair {
    // One code as satellites.xml writes it and the matching api 4 code.
    unsigned satellites, api4;
};

constexpr CodePair satellites_modulations[] = {{1, 0} /* QPSK */, {2, 9} /* 8PSK */, {4, 10} /* 16APSK */,
                                               {5, 11} /* 32APSK */};
constexpr unsigned modulation_auto = 6;

constexpr CodePair dvb_s_code_rates[] = {{1, 1} /* 1/2 */, {2, 2} /* 2/3 */, {3, 3} /* 3/4 */, {4, 5} /* 5/6 */,
                                         {5, 7} /* 7/8 */, {10, 6} /* 6/7 */, {15, 0} /* none */};
constexpr CodePair dvb_s2_code_rates[] = {{1, 1} /* 1/2 */, {2, 2} /* 2/3 */,  {3, 3} /* 3/4 */,
                                          {4, 5} /* 5/6 */, {5, 7} /* 7/8 */,  {6, 8} /* 8/9 */,
                                          {7, 10} /* 3/5 */, {8, 4} /* 4/5 */, {9, 11} /* 9/10 */,
                                          {11, 12} /* 2/5 */};

// Linear scan returning the api 4 code of the first matching pair, or otherwise when none matches.
// For example, DVB-S2 rate code 9 (9/10) becomes 11, and DVB-S code 10 (6/7) becomes 6.
unsigned translated(std::span<const CodePair> table, unsigned code, unsigned otherwise) {
    for (const CodePair& pair : table)
        if (pair.satellites == code) return pair.api4;
    return otherwise;
}

}  // namespace

unsigned modulation_from_satellites(unsigned code) {
    return translated(satellites_modulations, code, modulation_auto);
}

// Codes 0 and 1 pass through unchanged because the two numberings agree for them; every other code
// gives nullopt so the caller drops the transponder.
std::optional<unsigned> system_from_satellites(unsigned code) {
    if (code == 0 || code == 1) return code;  // DVB-S, DVB-S2
    return std::nullopt;
}

unsigned fec_from_satellites(unsigned code, unsigned system) {
    // The code rate table depends on the system: DVB-S2 (1) uses the longer table, any other
    // system the DVB-S table, and unknown codes become fec_auto.
    return translated(system == 1 ? std::span<const CodePair>(dvb_s2_code_rates) : dvb_s_code_rates, code, fec_auto);
}

namespace {

// The document, parsed whole (scan files are small); empty with the error box text for
// malformed XML, a document type, or a root other than the one named.
Document parse_scan_file(std::string_view bytes, const std::string& name, const char* root_name,
                         const char* file_kind, std::string& error) {
    // xmlCtxtReadMemory takes the length as an int, so larger inputs are refused before the cast.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = format_text("ERROR:\r\n\r\n'%s' is too large to be a channel list.", name.c_str());
        return nullptr;
    }
    xmlInitParser();
    // Complaints that bypass the handler would reach standard error; the parse tells the failure.
    xmlSetGenericErrorFunc(nullptr, ignore_generic_error);
    // The context owns the SAX handler whose serror slot receives keep_first_problem, so it is
    // created per parse rather than shared.
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (!context) throw std::bad_alloc();
    FirstProblem first;
    context->_private = &first;
    context->sax->serror = keep_first_problem;
    Document document(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()),
                                        name.c_str(), nullptr, parse_options));
    if (!document || !context->wellFormed) {
        // Line and column are quoted only when a located error was captured; otherwise the message
        // stands alone.
        if (first.seen && first.line > 0)
            error = format_text("ERROR:\r\n\r\nThe XML of '%s' is malformed at line %d, column %d: %s", name.c_str(),
                                first.line, first.column, trimmed_message(first.message).c_str());
        else
            error = format_text("ERROR:\r\n\r\nThe XML of '%s' is malformed: %s", name.c_str(),
                                trimmed_message(first.message).c_str());
        return nullptr;
    }
    const xmlNode* root = xmlDocGetRootElement(document.get());
    // Channel lists declare no DTD; one that does may define entities we will not expand.
    if (document->intSubset || !root) {
        error = format_text("ERROR:\r\n\r\n'%s' declares a document type; channel lists have none.", name.c_str());
        return nullptr;
    }
    if (!named(root, root_name)) {
        error = format_text("ERROR:\r\n\r\n'%s' is not a %s (no <%s> element).", name.c_str(), file_kind, root_name);
        return nullptr;
    }
    return document;
}

}  // namespace

// out is cleared only after the XML parses, so on a parse failure it keeps its old contents; on an
// attribute failure it holds what was read before and after the fault. names is appended to, not
// cleared.
bool read_satellites_xml(std::string_view bytes, std::string_view file_name, std::vector<KnownTransponder>& out,
                         std::string& error, std::vector<std::pair<int, std::string>>* names) {
    const std::string name(file_name);
    const Document document = parse_scan_file(bytes, name, "satellites", "satellites.xml", error);
    if (!document) return false;
    const xmlNode* root = xmlDocGetRootElement(document.get());
    out.clear();
    Reader reader(file_name);
    read_satellites(root, reader, out);
    if (names)
        for_each_child(root, "sat", [&](const xmlNode* sat) {
            // Positions are parsed a second time here; a malformed one fails again, but Reader
            // keeps only the first message.
            const auto position = reader.signed_decimal(sat, "position");
            const auto sat_name = attribute(sat, "name");
            if (position && sat_name) names->emplace_back(*position, *sat_name);
        });
    if (reader.failed()) {
        error = reader.error();
        return false;
    }
    return true;
}

// Appends to out without clearing it. A network without a name and a transponder without a usable
// frequency are skipped without an error.
bool read_network_names(std::string_view bytes, std::string_view file_name, NetworkKind kind,
                        std::vector<FrequencyName>& out, std::string& error) {
    const std::string name(file_name);
    const bool cable = kind == NetworkKind::cable;
    const Document document = cable ? parse_scan_file(bytes, name, "cables", "cables.xml", error)
                                    : parse_scan_file(bytes, name, "locations", "terrestrial.xml", error);
    if (!document) return false;
    Reader reader(file_name);
    for_each_child(xmlDocGetRootElement(document.get()), cable ? "cable" : "terrestrial", [&](const xmlNode* network) {
        const auto network_name = attribute(network, "name");
        if (!network_name) return;
        for_each_child(network, "transponder", [&](const xmlNode* node) {
            std::optional<unsigned> frequency;
            if (cable) {
                // kHz, as enigma2 writes it; a value in Hz is taken as the receivers take it.
                frequency = reader.decimal(node, "frequency", false);
                // Values above 1000000 are taken as Hz: 346000000 becomes 346000 kHz, while 346000
                // is kept as kHz.
                if (frequency && *frequency > 1000000) *frequency /= 1000;
            } else if ((frequency = reader.decimal(node, "centre_frequency", false))) {
                *frequency /= 1000;  // Hz
            } else {
                // Reached only for terrestrial transponders without centre_frequency; there
                // centre_frequency is Hz, so 474000000 becomes 474000, whereas this plain
                // frequency attribute is already kHz.
                frequency = reader.decimal(node, "frequency", false);  // kHz
            }
            if (frequency) out.push_back({*frequency, *network_name});
        });
    });
    if (reader.failed()) {
        error = reader.error();
        return false;
    }
    return true;
}

}  // namespace quorvel
