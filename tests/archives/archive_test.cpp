// Reading settings packs in memory: every kind of pack gives the same members, an ipk its data's, and what no settings pack holds is refused by name.
#include "archives/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_maker.h"

namespace quorvel {
namespace {

using testing::make_ipk;
using testing::make_pack;
using testing::PackFormat;
using testing::PackItem;
using Kind = PackItem::Kind;

// A small services file whose bytes every test expects back unchanged; its name, lamedb, is also
// what marks the folder holding it as a settings folder.
const std::string lamedb = "eDVB services /4/\ntransponders\nend\nservices\nend\n";
// The pack's entries as written: two folder entries and three files, all behind "./", one of them
// empty, so the reader must drop the folders and the prefix yet keep the empty file.
const std::vector<PackItem> settings_items = {
    {"./etc/", "", Kind::folder},
    {"./etc/enigma2/", "", Kind::folder},
    {"./etc/enigma2/lamedb", lamedb},
    {"./etc/enigma2/bouquets.tv", "#NAME Bouquets (TV)\n"},
    {"./etc/enigma2/empty.tv", ""},
};

// Pairs each member's path with its bytes in the order members() gives them, so a comparison
// checks that order as well as the contents.
std::vector<std::pair<std::string, std::string>> contents(const Archive& archive) {
    std::vector<std::pair<std::string, std::string>> list;
    for (const ArchiveMember& member : archive.members()) list.emplace_back(member.path, member.bytes);
    return list;
}

// Each pack holds the same five entries, and each must yield the same three members with "./"
// dropped, no folder entries, and the order they were written in.
TEST(Archive, EveryKindOfPackGivesTheSameFiles) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"etc/enigma2/lamedb", lamedb}, {"etc/enigma2/bouquets.tv", "#NAME Bouquets (TV)\n"}, {"etc/enigma2/empty.tv", ""}};
    // Built once so each ipk wraps the very bytes that its bare pack is also read from.
    const std::string tar_gz = make_pack(PackFormat::tar_gz, settings_items);
    const std::string tar_xz = make_pack(PackFormat::tar_xz, settings_items);
    const struct {
        const char* kind;
        std::string bytes;
    } packs[] = {
        {"zip", make_pack(PackFormat::zip, settings_items)},
        {"tar", make_pack(PackFormat::tar, settings_items)},
        {"tar.gz", tar_gz},
        {"tar.xz", tar_xz},
        {"tar.bz2", make_pack(PackFormat::tar_bz2, settings_items)},
        {"ipk with data.tar.gz", make_ipk("data.tar.gz", tar_gz)},
        {"ipk with data.tar.xz", make_ipk("data.tar.xz", tar_xz)},
    };
    for (const auto& pack : packs) {
        SCOPED_TRACE(pack.kind);
        // An empty pack would make the later checks meaningless, so the case stops here.
        ASSERT_FALSE(pack.bytes.empty());
        EXPECT_TRUE(looks_like_archive(pack.bytes));
        Archive archive;
        std::string error;
        // Every pack is read under the same name with no extension, so the format must be found
        // from the bytes, not from the name.
        ASSERT_TRUE(read_archive("pack", pack.bytes, archive, error)) << error;
        EXPECT_EQ(contents(archive), expected);
        EXPECT_EQ(archive.settings_folders(), std::vector<std::string>{"etc/enigma2"});
        ASSERT_NE(archive.find("etc/enigma2/lamedb"), nullptr);
        EXPECT_EQ(archive.find("etc/enigma2/lamedb")->bytes, lamedb);
        // find() takes only the cleaned form of a path; the path as written in the pack is not
        // found.
        EXPECT_EQ(archive.find("./etc/enigma2/lamedb"), nullptr);
    }
}

// Each folder holding lamedb, lamedb5 or services.xml counts once, the top level appearing as "",
// and the list comes back sorted; picons/lamedb.png does not count because the file name must
// match exactly.
TEST(Archive, SettingsFoldersAreEveryFolderHoldingAServicesFile) {
    const std::string pack = make_pack(PackFormat::zip, {{"lamedb5", "x"},
                                                        {"zapit/services.xml", "<zapit/>"},
                                                        {"zapit/bouquets.xml", "<zapit/>"},
                                                        {"backup/e2/lamedb", "x"},
                                                        {"backup/e2/lamedb5", "x"},
                                                        {"picons/lamedb.png", "x"}});
    Archive archive;
    std::string error;
    ASSERT_TRUE(read_archive("pack.zip", pack, archive, error)) << error;
    EXPECT_EQ(archive.settings_folders(), (std::vector<std::string>{"", "backup/e2", "zapit"}));
}

TEST(Archive, OnlyTheMembersAskedForAreUnpackedAndEveryPathIsListed) {
    const std::vector<PackItem> items = {{"etc/enigma2/lamedb", lamedb},
                                         {"etc/enigma2/userbouquet.a.tv", "#NAME A\n"},
                                         {"etc/enigma2/picon/1_0_1.png", std::string(5000, 'p')},
                                         {"usr/share/picon.png", std::string(7000, 'q')}};
    const std::string tar_gz = make_pack(PackFormat::tar_gz, items);
    const struct {
        const char* kind;
        std::string bytes;
    } packs[] = {{"zip", make_pack(PackFormat::zip, items)}, {"tar.gz", tar_gz}, {"ipk", make_ipk("data.tar.gz", tar_gz)}};
    // True only for a file whose own folder is exactly etc/enigma2, so the picon under
    // etc/enigma2/picon is left packed.
    const auto in_settings = [](std::string_view path) { return is_directly_in(path, "etc/enigma2"); };
    for (const auto& pack : packs) {
        SCOPED_TRACE(pack.kind);
        Archive archive;
        std::string error;
        // The empty braces keep the default limits; the last argument picks which members are
        // unpacked.
        ASSERT_TRUE(read_archive("pack", pack.bytes, archive, error, {}, in_settings)) << error;
        EXPECT_EQ(contents(archive), (std::vector<std::pair<std::string, std::string>>{
                                         {"etc/enigma2/lamedb", lamedb}, {"etc/enigma2/userbouquet.a.tv", "#NAME A\n"}}));
        // paths() lists all four entries, the two left packed included.
        EXPECT_EQ(archive.paths().size(), 4u);
        EXPECT_EQ(archive.find("usr/share/picon.png"), nullptr);
        // Listing alone still knows the settings folders.
        ASSERT_TRUE(read_archive("pack", pack.bytes, archive, error, {}, [](std::string_view) { return false; }));
        EXPECT_TRUE(archive.members().empty());
        EXPECT_EQ(archive.settings_folders(), std::vector<std::string>{"etc/enigma2"});
    }
    // An empty folder means the top level, so only a path with no '/' is directly in it;
    // "etc/enigma2x" sharing a prefix with "etc/enigma2" does not make its files count.
    EXPECT_TRUE(is_directly_in("lamedb", ""));
    EXPECT_FALSE(is_directly_in("a/lamedb", ""));
    EXPECT_FALSE(is_directly_in("etc/enigma2x/lamedb", "etc/enigma2"));
}

// The two spellings clean to the same path, and the member written later is the one kept.
TEST(Archive, APathGivenTwiceMeansItsLaterCopy) {
    const std::string pack =
        make_pack(PackFormat::tar, {{"etc/enigma2/lamedb", "first"}, {"./etc//enigma2/lamedb", "second"}});
    Archive archive;
    std::string error;
    ASSERT_TRUE(read_archive("pack.tar", pack, archive, error)) << error;
    ASSERT_NE(archive.find("etc/enigma2/lamedb"), nullptr);
    EXPECT_EQ(archive.find("etc/enigma2/lamedb")->bytes, "second");
}

// Each refusal must name the pack in quotes, the member as read in quotes, and the reason.
TEST(Archive, WhatNoSettingsPackHoldsIsRefusedByName) {
    const std::string big(5000, 'a');
    // libarchive on Windows gives a member's path back with '/' in place of each backslash.
#ifdef _WIN32
    const std::string backslashed_as_read = "etc/../../lamedb";
#else
    // Outside Windows the backslashes reach the check as they are, and the case still expects
    // "leads out of the archive", so backslashes count as separators there too.
    const std::string backslashed_as_read = "etc\\..\\..\\lamedb";
#endif
    const struct {
        const char* what;
        std::string pack;
        std::string words;   // the reason, as the error gives it
        std::string member;  // the member the error names
    } cases[] = {
        {"a parent folder", make_pack(PackFormat::tar, {{"etc/../../lamedb", lamedb}}), "leads out of the archive",
         "etc/../../lamedb"},
        {"a parent folder in a zip", make_pack(PackFormat::zip, {{"../lamedb", lamedb}}), "leads out of the archive",
         "../lamedb"},
        {"a parent folder with backslashes", make_pack(PackFormat::tar, {{"etc\\..\\..\\lamedb", lamedb}}),
         "leads out of the archive", backslashed_as_read},
        {"an absolute path", make_pack(PackFormat::tar_gz, {{"/etc/enigma2/lamedb", lamedb}}), "an absolute path",
         "/etc/enigma2/lamedb"},
        {"a drive letter", make_pack(PackFormat::zip, {{"C:/enigma2/lamedb", lamedb}}), "an absolute path",
         "C:/enigma2/lamedb"},
        {"a symbolic link", make_pack(PackFormat::tar, {{"etc/enigma2/lamedb", "/etc/passwd", Kind::symlink}}),
         "a link", "etc/enigma2/lamedb"},
        {"a symbolic link in a zip", make_pack(PackFormat::zip, {{"lamedb", "../../lamedb", Kind::symlink}}),
         "a link", "lamedb"},
        {"a hard link",
         make_pack(PackFormat::tar, {{"etc/enigma2/a", lamedb}, {"etc/enigma2/lamedb", "etc/enigma2/a", Kind::hardlink}}),
         "a link", "etc/enigma2/lamedb"},
        {"an encrypted member", make_pack(PackFormat::encrypted_zip, {{"lamedb", lamedb}}), "encrypted", "lamedb"},
        {"a parent folder inside an ipk's data",
         make_ipk("data.tar.gz", make_pack(PackFormat::tar_gz, {{"./etc/../../lamedb", lamedb}})),
         "leads out of the archive", "data.tar.gz/./etc/../../lamedb"},
    };
    // For the ipk case the member is named by the data member's name, a '/', and the inner path
    // exactly as written, "./" and ".." included.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.pack.empty());
        Archive archive;
        std::string error;
        EXPECT_FALSE(read_archive("settings.pack", c.pack, archive, error));
        EXPECT_NE(error.find("'settings.pack'"), std::string::npos) << error;
        // The member must be followed by the closing quote, so a longer name that merely starts
        // with it does not pass.
        EXPECT_NE(error.find(c.member + "'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
        // A refused pack leaves no members behind.
        EXPECT_TRUE(archive.members().empty());
    }
}

// 200000 zero bytes compress to very little, so the ratio limit catches them; max_bytes bounds
// single members and all members together.
TEST(Archive, MoreThanTheLimitsIsRefused) {
    const std::string zeros(200000, '\0');
    ArchiveLimits small;
    small.max_bytes = 1000;
    // Ten times the packed size is allowed, and ratio_floor is set to 20000 bytes; in the tar bomb
    // the first member of 15000 zeros must pass, and the error must name b.
    ArchiveLimits low_ratio;
    low_ratio.max_ratio = 10;
    low_ratio.ratio_floor = 20000;
    const struct {
        const char* what;
        std::string pack;
        ArchiveLimits limits;
        std::string words;
        std::string member;
    } cases[] = {
        {"one member", make_pack(PackFormat::zip, {{"lamedb", std::string(1001, 'a')}}), small, "more than 1000 bytes",
         "lamedb"},
        {"all members together", make_pack(PackFormat::tar, {{"a", std::string(600, 'a')}, {"b", std::string(600, 'b')}}),
         small, "more than 1000 bytes", "b"},
        {"a member without a size, as a stream gives it",
         make_ipk("data.tar.gz", make_pack(PackFormat::tar_gz, {{"lamedb", std::string(3000, 'a')}})), small,
         "more than 1000 bytes", "data.tar.gz"},
        {"a zip bomb", make_pack(PackFormat::zip, {{"lamedb", zeros}}), low_ratio, "more than 10 times its own size",
         "lamedb"},
        {"a tar bomb", make_pack(PackFormat::tar_xz, {{"a", zeros.substr(0, 15000)}, {"b", zeros}}), low_ratio,
         "more than 10 times its own size", "b"},
    };
    // In the total case a and b of 600 bytes each reach 1200 only at b, so b is named; in the
    // stream case the ipk's inner data.tar.gz is named.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.pack.empty());
        Archive archive;
        std::string error;
        EXPECT_FALSE(read_archive("big.pack", c.pack, archive, error, c.limits));
        EXPECT_NE(error.find("'big.pack'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
        EXPECT_NE(error.find("'" + c.member), std::string::npos) << error;
        // Listed without being unpacked, a member is held to the size its header gives.
        if (std::string(c.what) == "all members together" || std::string(c.what) == "a zip bomb") {
            // Even with nothing unpacked, the sizes the headers give still meet the same limits.
            EXPECT_FALSE(read_archive("big.pack", c.pack, archive, error, c.limits, [](std::string_view) { return false; }));
            EXPECT_NE(error.find(c.words), std::string::npos) << error;
        }
    }
    // Within the limits, the same packs read.
    Archive archive;
    std::string error;
    // With the default limits the same 200000 zeros read without error.
    EXPECT_TRUE(read_archive("zeros.zip", make_pack(PackFormat::zip, {{"lamedb", zeros}}), archive, error)) << error;
}

TEST(Archive, ADamagedPackIsRefusedNamingWhereItBroke) {
    const std::string tar_gz = make_pack(PackFormat::tar_gz, settings_items);
    // A stored zip keeps the member's bytes as they are, so one of them can be changed in place.
    std::string bad_crc = make_pack(PackFormat::stored_zip, {{"lamedb", lamedb}});
    // A byte of the member itself, stored as it is.
    ASSERT_NE(bad_crc.find("transponders"), std::string::npos);
    // XOR with 0x20 flips the case of an ASCII letter, leaving the size alone and breaking only
    // the checksum.
    bad_crc[bad_crc.find("transponders")] ^= 0x20;
    std::string bad_inner = make_ipk("data.tar.gz", tar_gz);
    // Dropping the last 40 bytes cuts the inner data.tar.gz, which the error must name.
    bad_inner.resize(bad_inner.size() - 40);
    const struct {
        const char* what;
        std::string pack;
        std::string named;
    } cases[] = {
        {"a cut tar.gz", tar_gz.substr(0, tar_gz.size() / 2), ""},
        {"a zip with a wrong checksum", bad_crc, "'lamedb'"},
        {"an ipk with a cut data.tar.gz", bad_inner, "data.tar.gz"},
        {"gzip holding no archive", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) + "garbage", ""},
        {"a tar header without its archive", make_pack(PackFormat::tar, {{"lamedb", lamedb}}).substr(0, 300), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Archive archive;
        std::string error;
        EXPECT_FALSE(read_archive("broken.pack", c.pack, archive, error));
        EXPECT_NE(error.find("The archive 'broken.pack' is damaged"), std::string::npos) << error;
        // An empty named text is found at position 0 of any string, so those cases check only the
        // damaged-archive words.
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

// Recognition goes by the opening bytes alone, with no full read.
TEST(Archive, PacksAreKnownByTheirFirstBytes) {
    // The zip end-of-directory signature followed by 18 zero bytes, the 22-byte form of an empty
    // zip.
    EXPECT_TRUE(looks_like_archive(std::string("PK\x05\x06", 4) + std::string(18, '\0')));
    // A bzip2 header with block size 9; "BZh0" below has a block size digit outside 1 to 9 and is
    // refused.
    EXPECT_TRUE(looks_like_archive("BZh91AY&SY"));
    EXPECT_TRUE(looks_like_archive(make_pack(PackFormat::tar_bz2, settings_items)));
    for (const std::string& not_pack :
         {lamedb, std::string("<?xml version=\"1.0\"?>\n<zapit/>"), std::string("BZh0"), std::string("PK"),
          std::string(600, '\0'), std::string()}) {
        // Plain text, XML, a bare "PK", zero bytes and the empty string are not packs.
        EXPECT_FALSE(looks_like_archive(not_pack)) << not_pack;
    }
}

}  // namespace
}  // namespace quorvel
