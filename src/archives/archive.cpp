// Reading a published settings pack into memory with libarchive, refusing what no settings pack holds.
#include "archives/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "convert/opening.h"

namespace quorvel {

namespace {

// An empty start always matches; a text shorter than start never does, since substr then yields
// the whole shorter text.
bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Only '/' is looked for, which suffices because every path handed in here has already passed
// through normal_path.
std::string_view base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A member's path as it lies below the pack's top. Both separators count, since packs made
// on Windows may use either; a drive letter counts as absolute.
enum class PathKind { plain, top, absolute, outside };
// Parts are split on either separator, and empty and "." parts are dropped, so
// "./etc\enigma2//lamedb" gives "etc/enigma2/lamedb" as plain, and "./" gives top. A ".." anywhere
// is refused, even "a/../b" that would stay inside.
PathKind normal_path(std::string_view raw, std::string& path) {
    path.clear();
    if (raw.empty()) return PathKind::top;
    // Any name whose second character is ':' counts as absolute, "C:x" as well as "C:\x".
    if (raw[0] == '/' || raw[0] == '\\' || (raw.size() >= 2 && raw[1] == ':')) return PathKind::absolute;
    std::size_t at = 0;
    // The bound is <= so that the part after the last separator is also read; once end reaches
    // raw.size(), at becomes size + 1 and the loop stops.
    while (at <= raw.size()) {
        std::size_t end = raw.find_first_of("/\\", at);
        if (end == std::string_view::npos) end = raw.size();
        const std::string_view part = raw.substr(at, end - at);
        if (part == "..") return PathKind::outside;
        if (!part.empty() && part != ".") {
            if (!path.empty()) path += '/';
            path.append(part);
        }
        at = end + 1;
    }
    return path.empty() ? PathKind::top : PathKind::plain;
}

// An ipk's own parts: its files lie in data.tar.*, its package scripts in control.tar.*.
bool is_package_data(std::string_view path) { return starts_with(path, "data.tar"); }
bool is_package_control(std::string_view path) { return starts_with(path, "control.tar") || path == "debian-binary"; }

// Only exact multiples get the larger unit: 1 << 30 prints "1 GiB", 64 << 20 prints "64 MiB", and
// 1000 prints "1000 bytes".
std::string amount(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 30) && bytes % (std::uint64_t{1} << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Frees the libarchive handle exactly once; copying is deleted for that reason. The handle is null
// when archive_read_new fails, which read checks before using it.
struct ReadArchive {
    ReadArchive() : handle(archive_read_new()) {}
    ~ReadArchive() {
        if (handle) archive_read_free(handle);
    }
    ReadArchive(const ReadArchive&) = delete;
    ReadArchive& operator=(const ReadArchive&) = delete;
    struct archive* handle;
};

class PackReader {
public:
    // Keeps references to the caller's name, limits, filter and error string, so these must
    // outlive the reader. total_ sums unpacked bytes across the outer read and every nested one.
    PackReader(std::string_view name, std::uint64_t packed, const ArchiveLimits& limits, const MemberFilter& keep,
               std::string& error)
        : name_(name), packed_(packed), limits_(limits), keep_(keep), error_(error) {}

    // Reads bytes as an archive; prefix names the outer member they came from ("data.tar.gz/").
    bool read(std::string_view bytes, std::string_view prefix, bool outer, std::vector<ArchiveMember>& members,
              std::vector<std::string>& paths) {
        ReadArchive reader;
        struct archive* a = reader.handle;
        if (!a) return fail("ERROR:\r\n\r\nNot enough memory !");
        // The packs settings come in, and nothing else: no format that takes any text for an archive.
        archive_read_support_filter_gzip(a);
        archive_read_support_filter_xz(a);
        archive_read_support_filter_bzip2(a);
        archive_read_support_format_zip(a);
        archive_read_support_format_tar(a);
        archive_read_support_format_gnutar(a);
        archive_read_support_format_ar(a);
        // On failure to open, the member name is the prefix without its closing '/':
        // "data.tar.gz/" becomes "data.tar.gz". The outer archive has an empty prefix and gets the
        // message that names no member.
        if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK)
            return damaged(a, prefix.empty() ? std::string() : std::string(prefix.substr(0, prefix.size() - 1)));

        std::string last;  // the member read last, for a damage found after it
        std::string path;
        for (;;) {
            struct archive_entry* entry = nullptr;
            const int status = archive_read_next_header(a, &entry);
            if (status == ARCHIVE_EOF) break;
            // Warnings pass. Only ARCHIVE_FAILED and ARCHIVE_FATAL stop the read, reported as
            // damage after the member read last.
            if (status < ARCHIVE_WARN) return damaged(a, last, true);
            const char* raw = archive_entry_pathname(entry);
            if (!raw) raw = archive_entry_pathname_utf8(entry);
            if (!raw) return damaged(a, last, true);
            // The label keeps the raw name behind the prefix, as in
            // "data.tar.gz/./etc/enigma2/lamedb", so messages show the member as the pack stores
            // it.
            const std::string label = std::string(prefix) + raw;
            last = label;

            const PathKind kind = normal_path(raw, path);
            if (kind == PathKind::absolute) return refuse(label, "an absolute path");
            if (kind == PathKind::outside) return refuse(label, "a path that leads out of the archive");
            if (archive_entry_hardlink(entry) || archive_entry_filetype(entry) == AE_IFLNK)
                return refuse(label, "a link, where a settings pack holds files");
            if (archive_entry_is_encrypted(entry)) return refuse(label, "encrypted, which Quorvel does not read");
            // An ar archive gives its members' permissions alone, without a file type.
            const auto type = archive_entry_filetype(entry);
            // The pack's top itself, directories and other special members are passed over,
            // neither listed nor counted toward the limits.
            if (kind == PathKind::top || (type != AE_IFREG && type != 0)) continue;

            // Only the outer archive's top-level members can be ipk parts. Its control.tar.* and
            // debian-binary are skipped unread and unlisted.
            const bool package_part = outer && path.find('/') == std::string::npos;
            if (package_part && is_package_control(path)) continue;
            // A data.tar.* is always read whole, even when keep would reject its name, because the
            // filter applies to the files inside it.
            const bool package_data = package_part && is_package_data(path);
            // A member that keep rejects is counted by its header size; a negative size counts as
            // 0 and an unset size not at all. Its path is still listed.
            if (!package_data && keep_ && !keep_(path)) {
                // Passed over unread, within the limits by what its header says.
                if (archive_entry_size_is_set(entry)) {
                    total_ += static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
                    if (!within_limits(total_, label)) return false;
                }
                if (archive_read_data_skip(a) < ARCHIVE_WARN) return damaged(a, label);
                paths.push_back(std::move(path));
                path = {};
                continue;
            }
            ArchiveMember member{std::move(path), {}};
            path = {};
            if (!read_member(a, entry, label, member.bytes)) return false;
            // The inner tar is read with outer false, so its own top-level names are not taken for
            // ipk parts. Its files join the same lists under the prefix "data.tar.gz/". The
            // data.tar itself is not listed, but its bytes stay in total_ together with its
            // unpacked contents.
            if (package_data) {
                const std::string inner = member.path + "/";
                if (!read(member.bytes, inner, false, members, paths)) return false;
                continue;
            }
            paths.push_back(member.path);
            members.push_back(std::move(member));
        }
        return true;
    }

private:
    // Always returns false, so each check can end with return fail(...).
    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }
    bool refuse(const std::string& member, const char* what) {
        return fail(format_text("ERROR:\r\n\r\nThe archive '%.*s' holds '%s', %s: nothing was converted.",
                                static_cast<int>(name_.size()), name_.data(), member.c_str(), what));
    }
    bool damaged(struct archive* a, const std::string& member, bool after = false) {
        const char* reason = archive_error_string(a);
        // An empty error string from libarchive is replaced, so the message never holds empty
        // parentheses.
        const std::string why = reason && *reason ? reason : "it ends too early";
        if (member.empty())
            return fail(format_text("ERROR:\r\n\r\nThe archive '%.*s' is damaged or not a zip, ipk or tar archive "
                                    "(%s): nothing was converted.",
                                    static_cast<int>(name_.size()), name_.data(), why.c_str()));
        return fail(format_text("ERROR:\r\n\r\nThe archive '%.*s' is damaged %s '%s' (%s): nothing was converted.",
                                static_cast<int>(name_.size()), name_.data(), after ? "after" : "at",
                                member.c_str(), why.c_str()));
    }
    bool too_big(const std::string& member) {
        return fail(format_text("ERROR:\r\n\r\nThe archive '%.*s' unpacks to more than %s at '%s', more than a "
                                "settings pack holds: nothing was converted.",
                                static_cast<int>(name_.size()), name_.data(), amount(limits_.max_bytes).c_str(),
                                member.c_str()));
    }
    bool bomb(const std::string& member) {
        return fail(format_text("ERROR:\r\n\r\nThe archive '%.*s' unpacks to more than %llu times its own size at "
                                "'%s', as no settings pack does: nothing was converted.",
                                static_cast<int>(name_.size()), name_.data(),
                                static_cast<unsigned long long>(limits_.max_ratio), member.c_str()));
    }
    // Whether total unpacked bytes stay within the limits; else the error, naming the member.
    bool within_limits(std::uint64_t total, const std::string& member) {
        if (total > limits_.max_bytes) return too_big(member);
        if (total > limits_.ratio_floor && total / limits_.max_ratio > packed_) return bomb(member);
        return true;
    }

    // The member's bytes, in one buffer the size its header gives where it gives one.
    bool read_member(struct archive* a, struct archive_entry* entry, const std::string& label, std::string& bytes) {
        // A header size is checked before anything is allocated. The room left is max_bytes -
        // min(total_, max_bytes), which cannot wrap: with 900 MiB already read, a 200 MiB member
        // exceeds the 124 MiB left and is refused.
        if (archive_entry_size_is_set(entry)) {
            const auto size = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
            if (size > limits_.max_bytes - std::min(total_, limits_.max_bytes)) return too_big(label);
            if (!within_limits(total_ + size, label)) return false;
            // total_ grows only as bytes actually arrive; the header size only fixes the buffer.
            bytes.resize(static_cast<std::size_t>(size));
        }
        std::size_t have = 0;
        char probe[16384];
        for (;;) {
            la_ssize_t got;
            if (have < bytes.size()) {
                got = archive_read_data(a, bytes.data() + have, bytes.size() - have);
                if (got < 0) return damaged(a, label);
            } else {
                // The header's size is full, or there was none: more bytes grow the buffer.
                got = archive_read_data(a, probe, sizeof probe);
                if (got < 0) return damaged(a, label);
                if (got > 0) {
                    bytes.resize(have);
                    bytes.reserve(std::max(bytes.capacity() * 2, have + static_cast<std::size_t>(got)));
                    bytes.append(probe, static_cast<std::size_t>(got));
                    bytes.resize(bytes.capacity());
                }
            }
            // A member shorter than its header size ends here, and the resize below trims the
            // unused rest. Bytes beyond the header size arrive through probe.
            if (got == 0) break;
            have += static_cast<std::size_t>(got);
            total_ += static_cast<std::uint64_t>(got);
            // Checking after every chunk stops a member without a header size at most one chunk
            // past a limit.
            if (!within_limits(total_, label)) return false;
        }
        bytes.resize(have);
        return true;
    }

    // A view: the name given to read_archive must outlive the reader.
    std::string_view name_;
    std::uint64_t packed_;
    const ArchiveLimits& limits_;
    const MemberFilter& keep_;
    std::string& error_;
    std::uint64_t total_ = 0;
};

}  // namespace

bool looks_like_archive(std::string_view bytes) {
    // zip (a local header, or the end record of an empty one), ar, gzip, xz, bzip2, tar.
    if (starts_with(bytes, "PK\x03\x04") || starts_with(bytes, "PK\x05\x06")) return true;
    if (starts_with(bytes, "!<arch>\n")) return true;
    if (starts_with(bytes, "\x1f\x8b")) return true;
    if (starts_with(bytes, std::string_view("\xfd" "7zXZ\0", 6))) return true;
    // The size check ensures that bytes[3] exists before it is read.
    if (bytes.size() >= 4 && starts_with(bytes, "BZh") && bytes[3] >= '1' && bytes[3] <= '9') return true;
    // A tar is known by the five bytes at offset 257, so a buffer shorter than 262 bytes is never
    // taken for one.
    return bytes.size() >= 262 && bytes.substr(257, 5) == "ustar";
}

bool read_archive(std::string_view name, std::string_view bytes, Archive& archive, std::string& error,
                  const ArchiveLimits& limits, const MemberFilter& keep) {
    // The archive is emptied first, and the lists are moved in only on success, so a failed read
    // leaves it empty.
    archive = Archive();
    std::vector<ArchiveMember> members;
    std::vector<std::string> paths;
    // An empty input counts as one packed byte in the ratio test.
    PackReader reader(name, std::max<std::uint64_t>(bytes.size(), 1), limits, keep, error);
    if (!reader.read(bytes, "", true, members, paths)) return false;
    archive.members_ = std::move(members);
    archive.paths_ = std::move(paths);
    // A later duplicate overwrites the index: with "a" at 0 and 3, by_path_["a"] is 3, which is
    // what find returns.
    for (std::size_t i = 0; i < archive.members_.size(); ++i) archive.by_path_[archive.members_[i].path] = i;
    return true;
}

// std::less<> lets the string_view look up the map without building a std::string.
const ArchiveMember* Archive::find(std::string_view path) const {
    const auto it = by_path_.find(path);
    return it == by_path_.end() ? nullptr : &members_[it->second];
}

// "etc/enigma2/lamedb" lies directly in "etc/enigma2", but "etc/enigma2/sub/x" and
// "etc/enigma2x/lamedb" do not. The size test requires a nonempty name after the '/'.
bool is_directly_in(std::string_view path, std::string_view folder) {
    if (folder.empty()) return path.find('/') == std::string_view::npos;
    return path.size() > folder.size() + 1 && starts_with(path, folder) && path[folder.size()] == '/' &&
           path.find('/', folder.size() + 1) == std::string_view::npos;
}

// Built from paths_, so folders whose files were filtered out still count. "etc/enigma2/lamedb"
// gives "etc/enigma2" and a top-level "lamedb" gives "". Duplicates are dropped by a linear search
// before the final sort.
std::vector<std::string> Archive::settings_folders() const {
    std::vector<std::string> folders;
    for (const std::string& path : paths_) {
        const std::string_view name = base_name(path);
        if (name != "lamedb" && name != "lamedb5" && name != "services.xml") continue;
        std::string folder = path.substr(0, path.size() - name.size());
        if (!folder.empty()) folder.pop_back();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

}  // namespace quorvel
