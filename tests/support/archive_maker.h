// Packs made by the tests themselves with libarchive's writer, holding what no tool would put in them.
#pragma once

#include <string>
#include <vector>

namespace quorvel::testing {

struct PackItem {
    enum class Kind { file, folder, symlink, hardlink };
    std::string path;
    std::string bytes;  // a file's contents, or a link's target
    Kind kind = Kind::file;
};

enum class PackFormat { zip, stored_zip, tar, tar_gz, tar_xz, tar_bz2, ar, encrypted_zip };

// The pack's bytes; empty where libarchive cannot write it.
std::string make_pack(PackFormat format, const std::vector<PackItem>& items);

// An ipk as opkg builds them: an ar archive of debian-binary, control.tar.gz and data (a tar
// of any compression, named data.tar.gz, data.tar.xz, ...).
std::string make_ipk(const std::string& data_name, const std::string& data);

}  // namespace quorvel::testing
