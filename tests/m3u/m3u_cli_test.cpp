// quorvel-cli convert --to m3u and from a playlist: the files, the firmware a source implies, the count line, usage errors.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::CliResult;
using testing::quoted;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// An enigma2 folder: a satellite channel, a cable channel, a radio channel; a TV bouquet
// with a marker and a stream, a radio bouquet.
void write_enigma2_folder(const TempDir& dir, const std::string& folder) {
    // The folder must exist before write_file puts files into it.
    std::filesystem::create_directories(dir.path(folder));
    // Two transponders and three services. The radio channel shares its transponder line with the
    // satellite channel.
    write_file(dir.path(folder + "/lamedb"),
               "eDVB services /4/\ntransponders\n"
               "00c00000:03fb:0001\n\ts 11493750:22000000:0:2:192:2:0:1:2:0:2\n/\n"
               "ffff0000:0001:0085\n\tc 346000:6900000:2:3:0:0:0\n/\n"
               "end\nservices\n"
               "283d:00c00000:03fb:0001:25:0:0\nDas Erste HD\np:ARD\n"
               "2842:00c00000:03fb:0001:2:0:0\nRadio Eins\np:ARD\n"
               "002f:ffff0000:0001:0085:1:0:0\nCable One\np:K\n"
               "end\nHave a lot of bugs!\n");
    // The index files use CRLF line ends and name the userbouquets through FROM BOUQUET lines.
    write_file(dir.path(folder + "/bouquets.tv"),
               "#NAME Bouquets (TV)\r\n#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.main.tv\" ORDER BY "
               "bouquet\r\n");
    write_file(dir.path(folder + "/bouquets.radio"),
               "#NAME Bouquets (Radio)\r\n#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.radio.radio\" "
               "ORDER BY bouquet\r\n");
    // The main bouquet holds a marker (1:64), the satellite channel, a stream whose URL has a
    // percent-encoded colon, and the cable channel. Together with the radio bouquet's one channel,
    // that gives the four entries and one marker in the count line below.
    write_file(dir.path(folder + "/userbouquet.main.tv"),
               "#NAME Main: News\r\n#SERVICE 1:64:0:0:0:0:0:0:0:0::News\r\n#DESCRIPTION News\r\n"
               "#SERVICE 1:0:19:283D:3FB:1:C00000:0:0:0:\r\n"
               "#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//example.org/live.m3u8:Web TV\r\n#DESCRIPTION Web TV\r\n"
               "#SERVICE 1:0:1:2F:1:85:FFFF0000:0:0:0:\r\n");
    write_file(dir.path(folder + "/userbouquet.radio.radio"),
               "#NAME Radio\r\n#SERVICE 1:0:2:2842:3FB:1:C00000:0:0:0:\r\n");
}

// No port on --host and no --firmware: the URLs below use enigma2's references on port 8001.
TEST(M3uCli, EnigmaFolderToPlaylistsForEachFirmware) {
    TempDir dir;
    write_enigma2_folder(dir, "e2");
    std::filesystem::create_directories(dir.path("pl"));
    const CliResult e2 = run_cli(dir, "convert --to m3u --host 192.168.1.10 " + quoted(dir.path("e2")) + " " +
                                          quoted(dir.path("pl")));
    ASSERT_EQ(e2.exit_code, 0) << e2.err;
    // Each bouquet is written as its index and name, with ':' made '_', followed by all.m3u.
    EXPECT_EQ(testing::list_folder(dir.path("pl")), "01-Main_ News.m3u\n02-Radio.m3u\nall.m3u\n");
    EXPECT_NE(e2.out.find("M3U: 4 bouquet entries (0 not found in services) written in 3 playlists; 1 marker left out"),
              std::string::npos)
        << e2.out;
    const std::string all = read_file(dir.path("pl/all.m3u"));
    EXPECT_NE(all.find("\nhttp://192.168.1.10:8001/1:0:19:283D:3FB:1:C00000:0:0:0:\n"), std::string::npos) << all;
    // The stream's URL is written percent-decoded, as a plain address.
    EXPECT_NE(all.find("\nhttp://example.org/live.m3u8\n"), std::string::npos) << all;
    EXPECT_NE(all.find("group-title=\"Radio\",Radio Eins\nhttp://192.168.1.10:8001/1:0:2:2842:"), std::string::npos)
        << all;
    // The output uses LF line ends only, although the source used CRLF.
    EXPECT_EQ(all.find('\r'), std::string::npos);

    // A port given with --host replaces the firmware's default; the output folder is overwritten.
    const CliResult neutrino = run_cli(dir, "convert --to m3u --host box:8080 --firmware neutrino " +
                                                quoted(dir.path("e2")) + " " + quoted(dir.path("pl")));
    ASSERT_EQ(neutrino.exit_code, 0) << neutrino.err;
    const std::string ids = read_file(dir.path("pl/all.m3u"));
    EXPECT_NE(ids.find("\nhttp://box:8080/id=b45803fb0001283d\n"), std::string::npos) << ids;
    // The cable channel by zapit's first cable place, 0xF01 + 3460 * 4; counted as taken on trust.
    EXPECT_NE(ids.find("\nhttp://box:8080/id=451100010085002f\n"), std::string::npos) << ids;
    // The cable channel's place is counted in the run's report.
    EXPECT_NE(neutrino.out.find("1 cable or terrestrial channel named by the place Neutrino gives"), std::string::npos)
        << neutrino.out;
}

// A playlist converts into a bouquet list and back into the same playlist; a zapit list
// gives Neutrino's addresses unless told otherwise.
TEST(M3uCli, PlaylistIntoListsAndBack) {
    TempDir dir;
    write_enigma2_folder(dir, "e2");
    // Every folder a conversion writes to is made beforehand.
    for (const char* folder : {"pl", "box", "e2again", "back"}) std::filesystem::create_directories(dir.path(folder));
    ASSERT_EQ(run_cli(dir, "convert --to m3u --host box " + quoted(dir.path("e2")) + " " + quoted(dir.path("pl")))
                  .exit_code,
              0);
    // Kept to compare against the playlist after it goes through an enigma2 list and back.
    const std::string playlist = read_file(dir.path("pl/all.m3u"));

    // The source is a single .m3u file, not a folder.
    const CliResult to_enigma2 =
        run_cli(dir, "convert --to enigma2 " + quoted(dir.path("pl/all.m3u")) + " " + quoted(dir.path("e2again")));
    ASSERT_EQ(to_enigma2.exit_code, 0) << to_enigma2.err;
    EXPECT_NE(to_enigma2.out.find("4 bouquet entries (0 not found in services)"), std::string::npos) << to_enigma2.out;
    ASSERT_EQ(run_cli(dir, "convert --to m3u --host box " + quoted(dir.path("e2again")) + " " + quoted(dir.path("back")))
                  .exit_code,
              0);
    // The round trip must give byte-equal output.
    EXPECT_EQ(read_file(dir.path("back/all.m3u")), playlist);

    // An enigma2 reference gives no frequency, which a zapit list needs: said, not made up.
    const CliResult to_zapit =
        run_cli(dir, "convert --to api4 " + quoted(dir.path("pl/all.m3u")) + " " + quoted(dir.path("box")));
    // The conversion still succeeds; the three broadcast channels are only reported, and the
    // stream is not among them.
    ASSERT_EQ(to_zapit.exit_code, 0) << to_zapit.err;
    EXPECT_NE(to_zapit.out.find("; 3 channels read by an enigma2 reference alone, which gives no frequency."),
              std::string::npos)
        << to_zapit.out;

    // Neutrino's ids with enigma2's references beside them give both: into zapit and back,
    // the same playlist, in Neutrino's form, which a zapit list implies.
    ASSERT_EQ(run_cli(dir, "convert --to m3u --host box --firmware neutrino " + quoted(dir.path("e2")) + " " +
                               quoted(dir.path("pl")))
                  .exit_code,
              0);
    const std::string neutrino = read_file(dir.path("pl/all.m3u"));
    // No port given, so Neutrino's default, 31339, is used.
    EXPECT_NE(neutrino.find("\nhttp://box:31339/id=b45803fb0001283d\n"), std::string::npos) << neutrino;
    ASSERT_EQ(run_cli(dir, "convert --to api4 " + quoted(dir.path("pl/all.m3u")) + " " + quoted(dir.path("box")))
                  .exit_code,
              0);
    // No --firmware here; the zapit source alone makes the output take Neutrino's form, equal to
    // the playlist it came from.
    const CliResult from_zapit =
        run_cli(dir, "convert --to m3u --host box " + quoted(dir.path("box")) + " " + quoted(dir.path("back")));
    ASSERT_EQ(from_zapit.exit_code, 0) << from_zapit.err;
    EXPECT_EQ(read_file(dir.path("back/all.m3u")), neutrino);
    // A playlist keeps its own form.
    ASSERT_EQ(run_cli(dir, "convert --to m3u --host box " + quoted(dir.path("back/all.m3u")) + " " +
                               quoted(dir.path("pl")))
                  .exit_code,
              0);
    EXPECT_EQ(read_file(dir.path("pl/all.m3u")), neutrino);
}

// Each bad command line must exit with code 2, name the problem on stderr, and write nothing.
TEST(M3uCli, UsageErrorsLeaveTheFolder) {
    TempDir dir;
    write_enigma2_folder(dir, "e2");
    std::filesystem::create_directories(dir.path("pl"));
    // A marker file. If any failing run wrote to pl, this content would change.
    write_file(dir.path("pl/all.m3u"), "kept");
    const std::string folders = " " + quoted(dir.path("e2")) + " " + quoted(dir.path("pl"));
    struct Case {
        std::string arguments;
        const char* says;
    };
    // The cases, in order: --host missing, a scheme, credentials, a port out of range, an unknown
    // firmware, and --host given for a target other than m3u.
    for (const Case& c : {Case{"convert --to m3u" + folders, "host name or IP address"},
                          Case{"convert --to m3u --host http://box" + folders, "scheme"},
                          Case{"convert --to m3u --host 'user:secret@box'" + folders, "password"},
                          Case{"convert --to m3u --host box:99999" + folders, "1 to 65535"},
                          Case{"convert --to m3u --host box --firmware vdr" + folders, "--firmware"},
                          Case{"convert --to enigma2 --host box" + folders, "--to m3u"}}) {
        const CliResult result = run_cli(dir, c.arguments);
        EXPECT_EQ(result.exit_code, 2) << c.arguments;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.arguments << ": " << result.err;
    }
    // Checked once after all the cases: none of them touched the existing playlist.
    EXPECT_EQ(read_file(dir.path("pl/all.m3u")), "kept");
}

}  // namespace
}  // namespace quorvel
