// A scratch folder per test, removed afterwards, with small file helpers.
#pragma once

#include <filesystem>
#include <string>

namespace quorvel::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const { return (root_ / name).string(); }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// The text with every line feed as CR LF, as the converters write their outputs.
std::string with_crlf(const std::string& text);
// Names of the entries of a folder, sorted: shows stray temporary files.
std::string list_folder(const std::filesystem::path& folder);

}  // namespace quorvel::testing
