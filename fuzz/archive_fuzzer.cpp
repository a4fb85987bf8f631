// Fuzzes the reading of settings packs on memory: any bytes as a pack give its members or a refusal naming it, never a path that leads out of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "archives/archive.h"
#include "check.h"

namespace {

using namespace quorvel;

// Every member path as read_archive promises it: below the pack's top, '/' between plain parts.
bool plain_path(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    if (path.find('\\') != std::string_view::npos || (path.size() >= 2 && path[1] == ':')) return false;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)looks_like_archive(bytes);

    // Small limits, so that a bomb among the inputs is refused before it costs the run.
    ArchiveLimits limits;
    limits.max_bytes = std::uint64_t{4} << 20;
    limits.ratio_floor = std::uint64_t{256} << 10;
    Archive archive;
    std::string error;
    if (!read_archive("fuzz.pack", bytes, archive, error, limits)) {
        FUZZ_CHECK(error.rfind("ERROR:\r\n\r\n", 0) == 0);
        FUZZ_CHECK(error.find("'fuzz.pack'") != std::string::npos);
        FUZZ_CHECK(archive.members().empty());
        return 0;
    }
    std::uint64_t total = 0;
    for (const ArchiveMember& member : archive.members()) {
        FUZZ_CHECK(plain_path(member.path));
        total += member.bytes.size();
        const ArchiveMember* found = archive.find(member.path);
        FUZZ_CHECK(found && found->path == member.path);
    }
    FUZZ_CHECK(total <= limits.max_bytes);
    for (const std::string& folder : archive.settings_folders()) {
        const std::string prefix = folder.empty() ? "" : folder + "/";
        FUZZ_CHECK(folder.empty() || plain_path(folder));
        FUZZ_CHECK(archive.find(prefix + "lamedb") || archive.find(prefix + "lamedb5") ||
                   archive.find(prefix + "services.xml"));
    }
    return 0;
}
