// Fuzzes the conversion for other receivers on memory: any input, as a DVB list, a services
// file of any generation or neither, into every generation. Each document parses and holds
// what it counts; each written generation reads back with the same channels; and a DVB
// list gives the same api 4 files directly and through either layout.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "channellist/channel_list.h"
#include "channellist/zapit_writer.h"
#include "check.h"
#include "recording_ui.h"
#include "xml_parse.h"
#include "receivers/receiver_conversion.h"

namespace {

using namespace quorvel;

constexpr std::size_t record_bytes = 64;

// A bouquet that names channels in both ways the lookup knows, so it is always exercised.
constexpr std::string_view bouquets =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n<Bouquet name=\"Fav\" hidden=\"0\" locked=\"0\">\n"
    "<channel serviceID=\"6d66\" name=\"Alpha\" onid=\"0001\"/>\n"
    "<channel serviceID=\"0001\" name=\"Beta\" tsid=\"0441\" onid=\"0085\"/>\n"
    "</Bouquet>\n</zapit>\n";

// The layouts carry a record's code rate only for the codes they name (0 to 7); the old one
// writes code 5 as its own 7/8. Records with other codes take another meaning on the way.
bool code_rates_carry_across(std::string_view input, ZapitLayout layout) {
    for (std::size_t at = 0; at + record_bytes <= input.size(); at += record_bytes) {
        const auto code = static_cast<unsigned char>(input[at + 12]);
        if (code > 7 || (layout == ZapitLayout::old_layout && code == 5)) return false;
    }
    return true;
}

// A layout file gives its frequencies and symbol rates without a unit; a value below 20000
// (50000) is read as MHz (kS/s), as early receivers wrote them. Written from a record they
// are kHz and symbols per second, so a record below 20 MHz or 50 kS/s, which no satellite
// transponder has, reads back a thousand times larger.
bool units_read_back(std::string_view input) {
    const auto number = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(input[at])) << 8 |
               static_cast<unsigned char>(input[at + 1]);
    };
    for (std::size_t at = 0; at + record_bytes <= input.size(); at += record_bytes) {
        const unsigned frequency = number(at + 8), symbol_rate = number(at + 10);
        if ((frequency != 0 && frequency < 20) || (symbol_rate != 0 && symbol_rate < 50)) return false;
    }
    return true;
}

bool is_layout(Generation generation) {
    return generation == Generation::old_layout || generation == Generation::new_layout;
}

// The elements named name whose parent is named parent and whose grandparent is one of
// grandparents (the root when empty): what a receiver takes for channels and bouquet
// entries. -1 when the document does not parse.
int count_placed(std::string_view document, const char* name, const char* parent,
                 std::initializer_list<const char*> grandparents) {
    if (fuzzing::count_elements(document, name) < 0) return -1;
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "document.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return -1;
    const auto named = [](xmlNodePtr node, const char* wanted) {
        return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST wanted);
    };
    int count = 0;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    for (xmlNodePtr outer = root->children; outer; outer = outer->next) {
        bool outer_fits = grandparents.size() == 0 && named(outer, parent);
        for (const char* grandparent : grandparents) outer_fits = outer_fits || named(outer, grandparent);
        if (!outer_fits) continue;
        for (xmlNodePtr middle = outer->children; middle; middle = middle->next) {
            if (grandparents.size() == 0) {
                if (named(middle, name)) ++count;
                continue;
            }
            if (!named(middle, parent)) continue;
            for (xmlNodePtr inner = middle->children; inner; inner = inner->next)
                if (named(inner, name)) ++count;
        }
    }
    xmlFreeDoc(doc);
    return count;
}

// Each document parses, and it holds one element per channel and bouquet entry it counts.
void check_documents(Generation target, const ReceiverDocuments& documents, bool with_bouquets) {
    const bool layout = is_layout(target);
    const char* element = layout ? "channel" : "S";
    FUZZ_CHECK(count_placed(documents.services, element, layout ? "transponder" : "TS",
                            {"sat", "terrestrial", "cable"}) == documents.counts.channels);
    if (with_bouquets)
        FUZZ_CHECK(count_placed(documents.bouquets, element, "Bouquet", {}) == documents.counts.bouquet_entries);
    FUZZ_CHECK(documents.counts.unmatched_entries <= documents.counts.bouquet_entries);
}

std::optional<ReceiverDocuments> convert(Generation target, std::string_view input,
                                         std::optional<std::string_view> bouquet_file) {
    ReceiverRequest request{target, "19.2E", {"input", input}, std::nullopt, std::nullopt};
    if (bouquet_file) request.bouquets = ReceiverSource{"bouquets.xml", *bouquet_file};
    ReceiverDocuments documents;
    std::string error;
    const bool ok = make_receiver_documents(request, documents, error);
    FUZZ_CHECK(ok == error.empty());
    if (!ok) {
        FUZZ_CHECK(documents.services.empty() && documents.bouquets.empty());
        return std::nullopt;
    }
    check_documents(target, documents, bouquet_file.has_value());
    return documents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto direct = convert(Generation::api4, input, bouquets);
    if (!direct) return 0;

    // Every generation reads back with the channels it wrote.
    for (Generation target : {Generation::old_layout, Generation::new_layout, Generation::api2, Generation::api3}) {
        const auto written = convert(target, input, bouquets);
        if (!written) continue;  // a layout into itself
        const auto back = convert(Generation::api4, written->services, written->bouquets);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(back->counts.channels == written->counts.channels);
        FUZZ_CHECK(back->counts.bouquet_entries == written->counts.bouquet_entries);
    }

    if (input.substr(0, 4) != "DVSO" || !units_read_back(input)) return 0;
    for (ZapitLayout layout : {ZapitLayout::new_layout, ZapitLayout::old_layout}) {
        if (!code_rates_carry_across(input, layout)) continue;
        fuzzing::RecordingUi ui;
        std::string document;
        FUZZ_CHECK(convert_channel_list_bytes(ui, input, layout, document, "input") == 1);
        const auto by_layout = convert(Generation::api4, document, bouquets);
        FUZZ_CHECK(by_layout.has_value());
        FUZZ_CHECK(by_layout->services == direct->services);
        FUZZ_CHECK(by_layout->bouquets == direct->bouquets);
    }
    return 0;
}
