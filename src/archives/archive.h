// Published settings packs read into memory: zip, ipk and tar of the usual compressions, known by their bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// What a pack may unpack to before it is refused as no settings pack is: a member and all
// members together, and past ratio_floor bytes, the unpacked size to the archive's own.
struct ArchiveLimits {
    std::uint64_t max_bytes = std::uint64_t{1} << 30;
    std::uint64_t max_ratio = 256;
    std::uint64_t ratio_floor = std::uint64_t{64} << 20;
};

// One file of a pack: its path relative to the pack's top, '/' between its parts, without a
// leading "./" ("etc/enigma2/lamedb"), and its whole unpacked bytes.
struct ArchiveMember {
    std::string path;
    std::string bytes;
};

// Which members' bytes to keep, by path; the others are only listed.
using MemberFilter = std::function<bool(std::string_view path)>;

// The files of a pack: every path, and the bytes of those kept, in memory. An ipk's files
// are those of its data.tar.*, so its settings lie under etc/enigma2 as the receiver
// installs them.
class Archive {
public:
    // The members whose bytes were kept.
    const std::vector<ArchiveMember>& members() const { return members_; }
    // Every file's path, kept or not, in the pack's order.
    const std::vector<std::string>& paths() const { return paths_; }
    // The member with this path, or null. A path given twice means its later copy, as
    // unpacking the pack would leave it.
    const ArchiveMember* find(std::string_view path) const;
    // The folders that hold a receiver's settings (lamedb, lamedb5 or services.xml), kept or
    // not, as paths without a closing '/', the pack's top as ""; sorted.
    std::vector<std::string> settings_folders() const;

private:
    friend bool read_archive(std::string_view, std::string_view, Archive&, std::string&, const ArchiveLimits&,
                             const MemberFilter&);
    std::vector<ArchiveMember> members_;
    std::vector<std::string> paths_;
    std::map<std::string, std::size_t, std::less<>> by_path_;
};

// Whether the bytes start like one of the packs read_archive reads: a zip, an ar archive
// (ipk), a tar, or a gzip, xz or bzip2 stream (a compressed tar).
bool looks_like_archive(std::string_view bytes);

// Reads the pack (its bytes; name is what messages call it) into archive. False with the
// error box text, naming the archive and the member, where the pack holds a path with "..",
// an absolute path, a link, an encrypted member, more than the limits allow, or is damaged;
// nothing of it is kept then. Directories and other special members are passed over.
// Where keep is given, only the members it takes are unpacked into memory (a pack's picons
// and the like need not be): the others are checked by their headers and listed.
bool read_archive(std::string_view name, std::string_view bytes, Archive& archive, std::string& error,
                  const ArchiveLimits& limits = {}, const MemberFilter& keep = {});

// Whether path lies directly in folder ("" the pack's top), as a settings folder's files do.
bool is_directly_in(std::string_view path, std::string_view folder);

}  // namespace quorvel
