// Reads written api 4 documents back through libxml2, independently of the program's reader.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testing {

// One element of a parsed document: its name and attributes, without children or position, so the
// whole tree reads as a flat list.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    // A missing attribute reads as <absent>. Comparing it with any expected value, even an empty
    // one, then fails and shows why.
    std::string operator[](const std::string& key) const {
        auto it = attributes.find(key);
        return it == attributes.end() ? "<absent>" : it->second;
    }
    bool has(const std::string& key) const { return attributes.count(key) != 0; }
};

// Every element of the document in document order; empty when it does not parse.
inline std::vector<XmlElement> read_elements(std::string_view text, bool* parsed = nullptr) {
    std::vector<XmlElement> elements;
    // Network access is off, and parse errors and warnings are not printed. A document that fails
    // to parse gives null.
    xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "written.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (parsed) *parsed = document != nullptr;
    if (!document) return elements;
    // A generic lambda that passes itself in to recurse. Each element is appended before its
    // children, and its children before its following siblings, which gives document order.
    auto visit = [&](auto&& self, xmlNode* node) -> void {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            XmlElement element{reinterpret_cast<const char*>(node->name), {}};
            for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                // With inLine set, entity references in the value are replaced by their text. The
                // returned copy is freed once it has been stored.
                xmlChar* value = xmlNodeListGetString(document, attribute->children, 1);
                element.attributes[reinterpret_cast<const char*>(attribute->name)] =
                    value ? reinterpret_cast<const char*>(value) : "";
                xmlFree(value);
            }
            elements.push_back(std::move(element));
            self(self, node->children);
        }
    };
    // The walk starts at the root element, so the root is the first element returned.
    visit(visit, xmlDocGetRootElement(document));
    xmlFreeDoc(document);
    return elements;
}

inline std::vector<XmlElement> elements_named(const std::vector<XmlElement>& all, const std::string& name) {
    std::vector<XmlElement> out;
    for (const auto& element : all)
        if (element.name == name) out.push_back(element);
    return out;
}

// The receiver's channel id: ((position + MHz * 4) << 48) | tsid << 32 | onid << 16 | sid.
inline std::uint64_t channel_id(long long position, long long mhz, unsigned tsid, unsigned onid, unsigned sid) {
    // Example: position 130 at 11954 MHz gives 130 + 47816 = 47946 in the top 16 bits, followed by
    // tsid 0441, onid 0001 and sid 6d66 in the three lower 16-bit fields.
    return static_cast<std::uint64_t>(position + mhz * 4) << 48 | std::uint64_t{tsid} << 32 |
           std::uint64_t{onid} << 16 | sid;
}

}  // namespace quorvel::testing
