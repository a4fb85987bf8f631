// Well-formedness checks. Natively through libxml2, quiet unless asked for the error;
// where libxml2 is not available (the Windows build) a document counts as well-formed
// when it is byte for byte one that the native run parsed at the same place of the same
// test.
#include "support/xml_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "support/temp_dir.h"

#ifndef _WIN32
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#endif

namespace quorvel::testing {

namespace {

// Where each checked document is named: the running test and the number of the check
// within it, so the same check in the other run finds it.
std::string check_key() {
    static std::map<std::string, int> counts;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    return name + "#" + std::to_string(++counts[name]);
}

std::string fingerprint(std::string_view bytes) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%016llx:%zu", static_cast<unsigned long long>(hash), bytes.size());
    return text;
}

// The file of documents the native run checked, named by QUORVEL_XML_DOCUMENTS.
const char* documents_file() { return std::getenv("QUORVEL_XML_DOCUMENTS"); }

#ifndef _WIN32

// Network access and entity expansion off: a test document must stand on its own.
constexpr int parse_options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

bool check(xmlDocPtr document, std::string* error) {
    if (document) {
        xmlFreeDoc(document);
        return true;
    }
    if (error) {
        const xmlError* last = xmlGetLastError();
        *error = last && last->message ? last->message : "not parsed";
    }
    return false;
}

bool check_text(std::string_view text, std::string* error) {
    xmlResetLastError();
    const bool well_formed =
        check(xmlReadMemory(text.data(), static_cast<int>(text.size()), "memory.xml", nullptr, parse_options), error);
    if (const char* file = documents_file()) {
        // One write per line, so parallel test processes do not interleave.
        const std::string line = check_key() + " " + fingerprint(text) + " " + (well_formed ? "1" : "0") + "\n";
        if (std::FILE* out = std::fopen(file, "a")) {
            std::fwrite(line.data(), 1, line.size(), out);
            std::fclose(out);
        }
    }
    return well_formed;
}

#else

bool check_text(std::string_view text, std::string* error) {
    static const std::map<std::string, std::string> native = [] {
        std::map<std::string, std::string> documents;
        if (const char* file = documents_file()) {
            std::ifstream in(file);
            std::string key, print, verdict;
            while (in >> key >> print >> verdict) documents[key] = print + " " + verdict;
        }
        return documents;
    }();
    const std::string key = check_key();
    const auto found = native.find(key);
    std::string problem;
    if (found == native.end()) problem = "the native run checked no document at " + key;
    else if (found->second != fingerprint(text) + " 1")
        problem = found->second.ends_with(" 0") ? "the native run did not parse the document at " + key
                                               : "differs from the document the native run parsed at " + key;
    if (error) *error = problem;
    return problem.empty();
}

#endif

}  // namespace

bool xml_file_is_well_formed(const std::string& path, std::string* error) {
    if (!file_exists(path)) {
        if (error) *error = "no such file";
        return false;
    }
    return check_text(read_file(path), error);
}

bool xml_text_is_well_formed(std::string_view text, std::string* error) { return check_text(text, error); }

}  // namespace quorvel::testing
