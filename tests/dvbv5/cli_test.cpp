// quorvel-cli convert from and into dvbv5 channel files, as a user runs it: the position a scan table's name gives, a refusal that leaves the folder alone, a round trip through enigma2.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dvbv5/dvbv5.h"
#include "dvbv5_fixture.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::quoted;
using testing::read_file;
using testing::run_cli;
using testing::TempDir;
using testing::write_file;

const std::string scan_table =
    "# Astra 19.2E\n"
    "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 12551500\n\tPOLARIZATION = VERTICAL\n"
    "\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 5/6\n\tMODULATION = QPSK\n\tINVERSION = AUTO\n\n"
    "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = 11538000\n\tPOLARIZATION = HORIZONTAL\n"
    "\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 2/3\n\tMODULATION = PSK/8\n\tROLLOFF = 35\n";

// With no --position, the position comes from the file name: 19.2E is written as 192. The expected
// lines show vertical as 1 with 5/6 as 4, horizontal as 0 with 2/3 as 2, and three extra fields on
// the DVB-S2 transponder.
TEST(Dvbv5Cli, AScanTablesNameGivesTheSatellitesPosition) {
    TempDir dir;
    write_file(dir.path("Astra-19.2E"), scan_table);
    const auto result = run_cli(dir, "convert " + quoted(dir.path("Astra-19.2E")) + " " + quoted(dir.path("out")) +
                                         " --to enigma2");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string lamedb = read_file(dir.path("out/lamedb"));
    // Both transponders at 19.2E: enigma2's namespace starts with the position, 0x00c0.
    EXPECT_NE(lamedb.find("s 12551500:22000000:1:4:192:2:0"), std::string::npos) << lamedb;
    EXPECT_NE(lamedb.find("s 11538000:22000000:0:2:192:2:0:1:2:0"), std::string::npos) << lamedb;

    // The position given on the command line wins over the name's.
    const auto given = run_cli(dir, "convert " + quoted(dir.path("Astra-19.2E")) + " " + quoted(dir.path("given")) +
                                        " --to enigma2 --position 13E");
    ASSERT_EQ(given.exit_code, 0) << given.err;
    EXPECT_NE(read_file(dir.path("given/lamedb")).find("s 12551500:22000000:1:4:130:"), std::string::npos);
}

TEST(Dvbv5Cli, AValueDvbv5DoesNotKnowStopsTheConversionAndLeavesTheFolderAlone) {
    TempDir dir;
    std::string bad = scan_table;
    bad.replace(bad.find("PSK/8"), 5, "8PSK");
    write_file(dir.path("dvb_channel.conf"), bad);
    std::filesystem::create_directory(dir.path("out"));
    write_file(dir.path("out/lamedb"), "kept\n");
    // The folder listing is taken before the run, to show that nothing was added or removed.
    const std::string before = testing::list_folder(dir.path("out"));
    const auto result = run_cli(dir, "convert " + quoted(dir.path("dvb_channel.conf")) + " " +
                                         quoted(dir.path("out")) + " --to enigma2 --position 19.2E");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE((result.out + result.err).find("dvb_channel.conf', line 17: MODULATION = 8PSK is no value dvbv5 knows"),
              std::string::npos)
        << result.out << result.err;
    EXPECT_EQ(read_file(dir.path("out/lamedb")), "kept\n");
    EXPECT_EQ(testing::list_folder(dir.path("out")), before);
}

// One satellite (DVB-S2), one terrestrial (DVB-T) and one cable (DVB-C) channel are converted to
// enigma2 and back. The file name gives the position because no --position is passed.
TEST(Dvbv5Cli, ThroughEnigma2AndBackAFileKeepsEveryChannelAndValue) {
    TempDir dir;
    const std::string file =
        "[Das Erste HD]\n\tSERVICE_ID = 10301\n\tNETWORK_ID = 1\n\tTRANSPORT_ID = 1019\n\tVIDEO_PID = 5101\n"
        "\tAUDIO_PID = 5102\n\tFREQUENCY = 11494000\n\tINVERSION = AUTO\n\tSYMBOL_RATE = 22000000\n"
        "\tINNER_FEC = 2/3\n\tMODULATION = PSK/8\n\tPILOT = AUTO\n\tROLLOFF = 35\n\tPOLARIZATION = HORIZONTAL\n"
        "\tDELIVERY_SYSTEM = DVBS2\n\n"
        "[ZDF]\n\tSERVICE_ID = 514\n\tNETWORK_ID = 8468\n\tTRANSPORT_ID = 514\n\tVIDEO_PID = 545\n"
        "\tAUDIO_PID = 546\n\tFREQUENCY = 474000000\n\tMODULATION = QAM/64\n\tBANDWIDTH_HZ = 8000000\n"
        "\tINVERSION = AUTO\n\tCODE_RATE_HP = 2/3\n\tCODE_RATE_LP = AUTO\n\tGUARD_INTERVAL = 1/4\n"
        "\tTRANSMISSION_MODE = 8K\n\tHIERARCHY = AUTO\n\tDELIVERY_SYSTEM = DVBT\n\n"
        "[Kabel 1]\n\tSERVICE_ID = 28106\n\tNETWORK_ID = 133\n\tTRANSPORT_ID = 1025\n\tVIDEO_PID = 101\n"
        "\tAUDIO_PID = 102\n\tFREQUENCY = 346000000\n\tMODULATION = QAM/256\n\tINVERSION = AUTO\n"
        "\tSYMBOL_RATE = 6900000\n\tINNER_FEC = AUTO\n\tDELIVERY_SYSTEM = DVBC/ANNEX_A\n\n";
    write_file(dir.path("Hotbird-13.0E.conf"), file);
    const auto there = run_cli(dir, "convert " + quoted(dir.path("Hotbird-13.0E.conf")) + " " +
                                        quoted(dir.path("e2")) + " --to enigma2");
    ASSERT_EQ(there.exit_code, 0) << there.err;
    const auto back =
        run_cli(dir, "convert " + quoted(dir.path("e2")) + " " + quoted(dir.path("back")) + " --to dvbv5");
    ASSERT_EQ(back.exit_code, 0) << back.err;
    const std::string written = read_file(dir.path("back/dvb_channel.conf"));
    // Both texts are parsed and compared through dump, so the written file may differ in order or
    // format as long as every channel and value survives.
    const dvbv5_test::Read first = dvbv5_test::read(file), again = dvbv5_test::read(written);
    // The file written back must itself parse before the models are compared.
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(dvbv5_test::dump(again.model), dvbv5_test::dump(first.model)) << written;
}

}  // namespace
}  // namespace quorvel
