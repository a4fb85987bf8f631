// quorvel-cli convert with a published settings pack as its input: every kind of pack converts as its folder does, refusals leave the output folder alone, and --inside chooses a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_maker.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::list_folder;
using testing::make_ipk;
using testing::make_pack;
using testing::PackFormat;
using testing::PackItem;
using testing::quoted;
using testing::read_file;
using testing::run_cli;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// The list every pack carries: one satellite transponder at 192 and one cable transponder, and
// three services on them. two_folder_pack also builds its backup copy from this text by renaming
// Kabel Eins.
const std::string lamedb =
    "eDVB services /4/\n"
    "transponders\n"
    "00c00000:0441:0001\n"
    "\ts 11362000:22000000:0:2:192:2:0:1:2:0:2\n"
    "/\n"
    "ffff0000:0401:f001\n"
    "\tc 346000:6900000:2:3:3:0:0\n"
    "/\n"
    "end\n"
    "services\n"
    "283d:00c00000:0441:0001:25:0:0\n"
    "Das Erste HD\n"
    "p:,c:001401,c:011402\n"
    "2845:00c00000:0441:0001:2:0:0\n"
    "Radio Eins\n"
    "p:\n"
    "0101:ffff0000:0401:f001:1:0:0\n"
    "Kabel Eins\n"
    "p:\n"
    "end\n";

// A pack as list makers publish it: the settings, and files the receiver has besides them.
const std::vector<std::pair<std::string, std::string>> pack_files = {
    {"lamedb", lamedb},
    {"bouquets.tv",
     "#NAME Bouquets (TV)\n#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.favourites.tv\" ORDER BY bouquet\n"},
    {"bouquets.radio",
     "#NAME Bouquets (Radio)\n#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.radio.radio\" ORDER BY "
     "bouquet\n"},
    {"userbouquet.favourites.tv", "#NAME Favourites\n#SERVICE 1:0:19:283D:441:1:C00000:0:0:0:\n"
                                  "#SERVICE 1:0:1:101:401:F001:FFFF0000:0:0:0:\n"},
    {"userbouquet.radio.radio", "#NAME Radio\n#SERVICE 1:0:2:2845:441:1:C00000:0:0:0:\n"},
    {"cables.xml", "<?xml version=\"1.0\"?>\n<cables>\n<cable name=\"Kabelnetz\" flags=\"0\">\n"
                   "<transponder frequency=\"346000000\" symbol_rate=\"6900000\" modulation=\"3\" />\n</cable>\n"
                   "</cables>\n"},
    {"settings", "config.misc.firstrun=false\n"},
    {"timers.xml", "<timers/>\n"},
    {"userbouquet.old.tv.del", "#NAME Old\n"},
    {"whitelist", "\n"},
};

// The folder, and the packs made of it at test time by the tools users have.
void make_packs(const TempDir& dir) {
    // The folder sits under `tree/etc/enigma2`, so every pack built from `./etc` holds it as
    // `etc/enigma2`, the path the count line is expected to name.
    const fs::path settings = dir.root() / "tree/etc/enigma2";
    fs::create_directories(settings);
    // Besides the four files the converter reads, this writes settings, timers.xml, a `.del`
    // bouquet and a whitelist. The count line must name only lamedb, bouquets.tv, bouquets.radio
    // and cables.xml, so the extra files must not be reported as read.
    for (const auto& [name, bytes] : pack_files) write_file((settings / name).string(), bytes);
    // A file elsewhere under `etc`, so each pack holds more than the settings folder and the
    // reader has to find `etc/enigma2` among other folders.
    fs::create_directories(dir.root() / "tree/etc/init.d");
    write_file(dir.path("tree/etc/init.d/settings-reload"), "#!/bin/sh\n");
    // debian-binary and control sit at the tree's top, outside `etc`, so only the ipk members take
    // them in; the zip and tar packs, built from `./etc`, never hold them.
    write_file(dir.path("tree/debian-binary"), "2.0\n");
    write_file(dir.path("tree/control"), "Package: settings\n");
    // The packs are built by running the system's own zip, tar and ar in the tree folder, so they
    // are real-world files rather than library output. `set -e` makes the script exit at the first
    // failing command. The `../` in each output path puts every pack in the temp root, where the
    // tests find it by `dir.path(pack)`. zip stores entries as `etc/...` and tar as `./etc/...`,
    // and both must be read as `etc/enigma2`. Each ipk is an ar archive holding debian-binary, the
    // control tarball and a data tarball, gzip in one and xz in the other. settings.tgz is a byte
    // copy of settings.tar.gz, so the two differ only in their extension.
    const std::string script = "set -e; cd " + quoted(dir.path("tree")) +
                               "; zip -qr ../settings.zip etc"
                               "; tar -czf ../settings.tar.gz ./etc; tar -cjf ../settings.tar.bz2 ./etc"
                               "; tar -cJf ../settings.tar.xz ./etc; tar -cf ../settings.tar ./etc"
                               "; tar -czf control.tar.gz ./control; tar -czf data.tar.gz ./etc; tar -cJf data.tar.xz ./etc"
                               "; ar rc ../settings.ipk debian-binary control.tar.gz data.tar.gz"
                               "; ar rc ../settings-xz.ipk debian-binary control.tar.gz data.tar.xz"
                               "; cp ../settings.tar.gz ../settings.tgz";
    // std::system gives 0 only when the shell exits 0, so a missing zip, tar, ar, bzip2 or xz tool
    // stops the setup here.
    ASSERT_EQ(std::system(script.c_str()), 0);
}

TEST(ArchiveConvert, EveryKindOfPackConvertsAsItsFolderDoes) {
    TempDir dir;
    make_packs(dir);
    // Each target is converted once from the plain folder, and that output is the reference every
    // pack must match.
    for (const char* target : {"api4", "enigma2", "api1"}) {
        SCOPED_TRACE(target);
        // The reference folder is named after its target, so the three targets never write into
        // each other's output.
        const std::string folder_out = std::string("from_folder_") + target;
        const auto from_folder = run_cli(dir, std::string("convert --to ") + target + " " +
                                                  quoted(dir.path("tree/etc/enigma2")) + " " + quoted(dir.path(folder_out)));
        ASSERT_EQ(from_folder.exit_code, 0) << from_folder.err;
        // Eight packs: zip, two ipk compressions, and tar with gzip (under two extensions), xz,
        // bzip2 and no compression.
        for (const char* pack : {"settings.zip", "settings.ipk", "settings-xz.ipk", "settings.tar.gz", "settings.tgz",
                                 "settings.tar.xz", "settings.tar.bz2", "settings.tar"}) {
            SCOPED_TRACE(pack);
            // The output name joins the target and the pack, so each of the 24 runs writes a
            // folder that does not yet exist, and the converter has to make it.
            const std::string out = std::string("out_") + target + "_" + pack;
            const auto result = run_cli(dir, std::string("convert --to ") + target + " " + quoted(dir.path(pack)) +
                                                 " " + quoted(dir.path(out)));
            ASSERT_EQ(result.exit_code, 0) << result.err;
            // The count line names the pack and the folder inside it that was read.
            EXPECT_NE(result.out.find("(read lamedb, bouquets.tv, bouquets.radio and cables.xml from etc/enigma2 in " +
                                      dir.path(pack) + ")"),
                      std::string::npos)
                << result.out;
            // Only the text before " (read " is compared, because the folder's count line ends
            // without "from ... in <pack>". If " (read " is absent, find gives npos and substr
            // keeps the whole output.
            EXPECT_EQ(result.out.substr(0, result.out.find(" (read ")),
                      from_folder.out.substr(0, from_folder.out.find(" (read ")));
            // The file names must match first; the loop below then compares each reference file
            // byte for byte with the file of the same name.
            EXPECT_EQ(list_folder(dir.root() / out), list_folder(dir.root() / folder_out));
            for (const auto& file : fs::directory_iterator(dir.root() / folder_out))
                EXPECT_EQ(read_file(dir.path(out + "/" + file.path().filename().string())),
                          read_file(file.path().string()))
                    << file.path().filename();
        }
    }
}

// The pack holds services.xml at its top rather than in a folder, so the count line is expected to
// name only the pack, with no "from <folder> in".
TEST(ArchiveConvert, AZapitFolderAtAPacksTopConvertsAsTheFolder) {
    TempDir dir;
    const std::string services =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"4\">\n"
        "\t<sat name=\"Astra\" position=\"192\" diseqc=\"0\" uncommited=\"0\">\n"
        "\t\t<TS id=\"0441\" on=\"0001\" frq=\"11362000\" inv=\"2\" sr=\"22000000\" fec=\"2\" pol=\"0\" mod=\"9\" "
        "sys=\"1\">\n"
        "\t\t\t<S i=\"283d\" n=\"Das Erste HD\" v=\"1401\" a=\"1402\" p=\"1401\" pmt=\"0064\" tx=\"0000\" t=\"19\" "
        "vt=\"01\" s=\"0\" num=\"0\" f=\"0\"/>\n"
        "\t\t</TS>\n\t</sat>\n</zapit>\n";
    fs::create_directories(dir.root() / "zapit");
    write_file(dir.path("zapit/services.xml"), services);
    // make_pack returns the archive bytes; an empty string means it could not build one, and the
    // test stops before writing it.
    const std::string pack = make_pack(PackFormat::zip, {{"services.xml", services}, {"timers.xml", "<timers/>"}});
    ASSERT_FALSE(pack.empty());
    write_file(dir.path("zapit.zip"), pack);
    const auto folder = run_cli(dir, "convert --to enigma2 " + quoted(dir.path("zapit")) + " " + quoted(dir.path("a")));
    ASSERT_EQ(folder.exit_code, 0) << folder.err;
    const auto zip = run_cli(dir, "convert --to enigma2 " + quoted(dir.path("zapit.zip")) + " " + quoted(dir.path("b")));
    ASSERT_EQ(zip.exit_code, 0) << zip.err;
    EXPECT_NE(zip.out.find("(read services.xml from " + dir.path("zapit.zip") + ")"), std::string::npos) << zip.out;
    // Only lamedb is compared, as the one file both runs write from the same services.xml.
    EXPECT_EQ(read_file(dir.path("b/lamedb")), read_file(dir.path("a/lamedb")));
}

// Two settings folders in one pack: the list maker's and a copy kept aside.
std::string two_folder_pack() {
    // "Kabel Eins" is ten characters, so replace swaps exactly that name and turns the backup copy
    // into the one that says Kabel Zwei.
    std::string other = lamedb;
    other.replace(other.find("Kabel Eins"), 10, "Kabel Zwei");
    // Both folders hold a lamedb, so the pack has two settings folders. Only the backup also has
    // bouquets.tv, which is why the expected count line for it names "lamedb and bouquets.tv".
    return make_pack(PackFormat::tar_gz, {{"./etc/enigma2/lamedb", lamedb},
                                          {"./etc/enigma2/backup/lamedb", other},
                                          {"./etc/enigma2/backup/bouquets.tv", "#NAME Bouquets (TV)\n"}});
}

TEST(ArchiveConvert, InsideChoosesOneOfThePacksFolders) {
    TempDir dir;
    write_file(dir.path("two.tgz"), two_folder_pack());
    // Two spellings of one folder: with a leading `./` and a trailing slash, and without them.
    // Both are expected to choose `etc/enigma2/backup`.
    for (const char* inside : {"etc/enigma2/backup", "./etc/enigma2/backup/"}) {
        SCOPED_TRACE(inside);
        // The output is removed each time, so the second spelling cannot pass on the first one's
        // files.
        fs::remove_all(dir.root() / "out");
        const auto result = run_cli(dir, "convert --to api4 --inside " + quoted(inside) + " " +
                                             quoted(dir.path("two.tgz")) + " " + quoted(dir.path("out")));
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_NE(result.out.find("(read lamedb and bouquets.tv from etc/enigma2/backup in "), std::string::npos)
            << result.out;
        // Kabel Zwei appears only in the backup lamedb, so finding it proves that copy was read.
        EXPECT_NE(read_file(dir.path("out/services.xml")).find("Kabel Zwei"), std::string::npos);
    }
    // Naming the top folder instead must give the unchanged list, with Kabel Eins.
    const auto first = run_cli(dir, "api4 --inside etc/enigma2 " + quoted(dir.path("two.tgz")) + " " +
                                        quoted(dir.path("first")));
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_NE(read_file(dir.path("first/services.xml")).find("Kabel Eins"), std::string::npos);
}

TEST(ArchiveConvert, RefusedPacksLeaveTheOutputFolderAlone) {
    TempDir dir;
    make_packs(dir);
    // Each pack below is made to hit one refusal: a path that climbs out with `..`, an absolute
    // path, and a symlink entry pointing outside the pack.
    write_file(dir.path("two.tgz"), two_folder_pack());
    write_file(dir.path("dotdot.tar"), make_pack(PackFormat::tar, {{"etc/enigma2/../../lamedb", lamedb}}));
    write_file(dir.path("absolute.tgz"), make_pack(PackFormat::tar_gz, {{"/etc/enigma2/lamedb", lamedb}}));
    write_file(dir.path("link.zip"), make_pack(PackFormat::zip, {{"etc/enigma2/bouquets.tv", "/etc/passwd",
                                                                  PackItem::Kind::symlink},
                                                                 {"etc/enigma2/lamedb", lamedb}}));
    // This pack holds only files that are not settings, so no services.xml, lamedb or lamedb5 can
    // be found in it.
    write_file(dir.path("nothing.zip"), make_pack(PackFormat::zip, {{"settings", "x"}, {"timers.xml", "<timers/>"}}));
    // Dropping the last 100 bytes of a valid gzip tarball gives a stream that ends early, which is
    // expected to be reported as damaged.
    const std::string whole = read_file(dir.path("settings.tar.gz"));
    write_file(dir.path("cut.tar.gz"), whole.substr(0, whole.size() - 100));
    // Run inside the settings folder, `../../../` writes both zips to the temp root. `zip -P`
    // makes a password-protected zip. The zero file is named lamedb5 so the reader treats it as
    // settings and unpacks it, and it is deleted afterwards so the folder stays as make_packs left
    // it.
    const std::string script = "set -e; cd " + quoted(dir.path("tree/etc/enigma2")) +
                               "; zip -q -P secret ../../../encrypted.zip lamedb bouquets.tv"
                               // Far more zeros than any settings pack unpacks to from so few bytes.
                               "; head -c 70000000 /dev/zero > lamedb5; zip -q ../../../bomb.zip lamedb5; rm lamedb5";
    ASSERT_EQ(std::system(script.c_str()), 0);

    // One refusal per case. `arguments` replaces the input path, so a case can add `--inside`
    // before it.
    const struct {
        const char* what;
        std::string arguments;
        std::vector<std::string> words;  // in the error, besides the pack's name
    } cases[] = {
        {"a parent folder", quoted(dir.path("dotdot.tar")), {"'etc/enigma2/../../lamedb'", "leads out"}},
        {"an absolute path", quoted(dir.path("absolute.tgz")), {"'/etc/enigma2/lamedb'", "absolute path"}},
        {"a link", quoted(dir.path("link.zip")), {"'etc/enigma2/bouquets.tv'", "a link"}},
        {"an encrypted zip", quoted(dir.path("encrypted.zip")), {"'lamedb'", "encrypted"}},
        {"a damaged pack", quoted(dir.path("cut.tar.gz")), {"is damaged"}},
        {"a zip bomb", quoted(dir.path("bomb.zip")), {"'lamedb5'", "times its own size"}},
        {"no settings", quoted(dir.path("nothing.zip")), {"holds no services.xml, lamedb or lamedb5"}},
        {"two settings folders", quoted(dir.path("two.tgz")),
         {"more than one settings folder: 'etc/enigma2' and 'etc/enigma2/backup'", "--inside"}},
        {"--inside naming no settings folder", "--inside etc " + quoted(dir.path("two.tgz")),
         {"no settings in 'etc'", "'etc/enigma2' and 'etc/enigma2/backup'"}},
        {"--inside with a folder", "--inside etc/enigma2 " + quoted(dir.path("tree/etc/enigma2")),
         {"--inside chooses a folder inside an archive"}},
    };
    // Every case runs twice: once into a folder holding a marked services.xml, and once into a
    // path that does not exist.
    for (const bool folder_there : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (folder_there ? ", into a folder there" : ", into no folder"));
            const fs::path out = dir.root() / "out";
            // Each case starts from a clean output path, so nothing one case writes can hide what
            // another leaves behind.
            fs::remove_all(out);
            if (folder_there) {
                fs::create_directories(out);
                // A conversion to api4 would write services.xml, so this marked file shows whether
                // anything was written over it.
                write_file((out / "services.xml").string(), "the receiver's own\n");
            }
            const std::string before = folder_there ? list_folder(out) : "";
            const auto result = run_cli(dir, "convert --to api4 " + c.arguments + " " + quoted(out.string()));
            // Every refusal must exit with 1, not with 0 and not with another error code.
            EXPECT_EQ(result.exit_code, 1);
            // The message may go to either stream, so both are searched together.
            const std::string error = result.out + result.err;
            for (const std::string& words : c.words) EXPECT_NE(error.find(words), std::string::npos) << error;
            if (folder_there) {
                // Both the list of names and the marked file's bytes must be as they were before
                // the run.
                EXPECT_EQ(list_folder(out), before);
                EXPECT_EQ(read_file((out / "services.xml").string()), "the receiver's own\n");
            } else {
                // A refused run must not create the output folder, not even an empty one.
                EXPECT_FALSE(fs::exists(out));
            }
        }
    }
}

}  // namespace
}  // namespace quorvel
