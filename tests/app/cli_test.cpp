// quorvel-cli as a user runs it: usage, version, and how errors reach the terminal.
#include <gtest/gtest.h>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::TempDir;
using testing::quoted;
using testing::run_cli;

TEST(Cli, VersionHelpAndUsageErrors) {
    TempDir dir;
    auto version = run_cli(dir, "--version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "quorvel-cli 1.3\n");
    auto help = run_cli(dir, "--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("dvb2xml"), std::string::npos);
    for (const char* wrong : {"", "dvb2xml", "dvb2xml only-input", "dvb2xml --layout sideways a b", "frobnicate a b"})
        EXPECT_EQ(run_cli(dir, wrong).exit_code, 2) << wrong;
}

TEST(Cli, ErrorBoxGoesToStandardErrorOnOneLineWithExitCodeOne) {
    TempDir dir;
    const auto missing = dir.path("missing.dvb");
    auto result = run_cli(dir, "dvb2xml '" + missing + "' '" + dir.path("out.xml") + "'");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "ERROR: Input-file couldn't be opened !\n");
    EXPECT_EQ(result.out, "Couldn't read file: " + missing + "\n");
    EXPECT_FALSE(testing::file_exists(dir.path("out.xml")));
}

TEST(Cli, EmptyPathArgumentIsTheEmptyFieldError) {
    TempDir dir;
    auto result = run_cli(dir, "dvb2xml '' out.xml");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "ERROR: No Input-file specified !\n");
}

}  // namespace
}  // namespace quorvel
