// Scratch folders and file helpers for tests.
#include "support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

namespace quorvel::testing {

namespace fs = std::filesystem;

// The name joins two draws of random_device so that tests running at once get separate folders;
// create_directories without an error_code throws on failure.
TempDir::TempDir() {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("quorvel-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(root_);
}

// Owner permissions on the root are added back first, so a test that locked the folder does not
// block removal. Both calls take an error_code, so the destructor never throws.
TempDir::~TempDir() {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every LF gains a CR, even one already after a CR, so "a\r\n" becomes "a\r\r\n"; the reserve
// allows one extra byte per 16.
std::string with_crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// With an error_code, a path that cannot be checked gives false instead of an exception.
bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

// Sorting removes the dependence on directory order; each name ends in "\n", so an empty folder
// gives "".
std::string list_folder(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& n : names) joined += n + "\n";
    return joined;
}

}  // namespace quorvel::testing
