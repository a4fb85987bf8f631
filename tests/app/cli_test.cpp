// quorvel-cli as a user runs it: usage, version, and how errors reach the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "revision/zapit_fixtures.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::TempDir;
using testing::quoted;
using testing::read_file;
using testing::run_cli;
using testing::write_file;

// Both --version and --help end with 0 and print to standard output. Each malformed line in the
// loop must end with 2: no words, a mode alone, one path only, an unknown layout, an unknown mode.
// That keeps it apart from the 1 that a failed conversion gives.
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

// When the input cannot be opened, the error box goes to standard error as one line behind "ERROR:
// ". The detail naming the path goes to standard output, and no output file is created.
TEST(Cli, ErrorBoxGoesToStandardErrorOnOneLineWithExitCodeOne) {
    TempDir dir;
    const auto missing = dir.path("missing.dvb");
    auto result = run_cli(dir, "dvb2xml '" + missing + "' '" + dir.path("out.xml") + "'");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "ERROR: Input-file couldn't be opened !\n");
    EXPECT_EQ(result.out, "Couldn't read file: " + missing + "\n");
    EXPECT_FALSE(testing::file_exists(dir.path("out.xml")));
}

// The empty quoted argument still counts as the input path. So the line is well formed, unlike the
// missing path that gives 2 above, and it fails with the empty-field box and 1.
TEST(Cli, EmptyPathArgumentIsTheEmptyFieldError) {
    TempDir dir;
    auto result = run_cli(dir, "dvb2xml '' out.xml");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "ERROR: No Input-file specified !\n");
}

// A shell line run in dir with the tool's scratch folder inside it, so that a scratch file
// left behind shows; the tool is $Q.
int run_shell(const TempDir& dir, const std::string& line) {
    // Made first, so that TMPDIR names an existing folder; the stream tests then expect it to stay
    // empty, with no scratch file left behind.
    std::filesystem::create_directories(dir.path("tmp"));
    // The whole line runs in its own /bin/sh, quoted as one argument, so its pipes and
    // redirections belong to that shell; Q and TMPDIR are set in that shell's environment only.
    const std::string command = "cd " + quoted(dir.root().string()) + " && Q=" + quoted(QUORVEL_CLI_PATH) +
                                " TMPDIR=" + quoted(dir.path("tmp")) + " /bin/sh -c " + quoted(line);
    const int status = std::system(command.c_str());
    // std::system gives a wait status; a shell that did not exit normally, such as one killed by a
    // signal, gives -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A channel list, services and bouquets files in both layouts, converted between files as
// the reference for what the streams must carry.
struct StreamCase {
    const char* name;
    std::string arguments;  // before INPUT OUTPUT
    std::string input;
};

// The returned paths point into dir, so dir must live as long as the cases are used.
std::vector<StreamCase> stream_cases(const TempDir& dir) {
    write_file(dir.path("services_old.xml"), testing::services_old);
    write_file(dir.path("bouquets_new.xml"), testing::bouquets_new);
    return {
        {"channel list", "dvb2xml", std::string(QUORVEL_SAMPLES_DIR) + "/channels.dvb"},
        {"services", "services --to new", dir.path("services_old.xml")},
        {"bouquets", "bouquets --to old", dir.path("bouquets_new.xml")},
    };
}

TEST(CliStreams, DashIsStandardInputAndStandardOutput) {
    TempDir inputs;
    for (const auto& c : stream_cases(inputs)) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The reference is converted file to file. Its standard output, the status text, is kept
        // to compare with what the streamed runs print on standard error.
        ASSERT_EQ(run_shell(dir, "$Q " + c.arguments + " " + quoted(c.input) + " reference >status"), 0);
        const std::string reference = read_file(dir.path("reference"));
        // Over 100 bytes, so an empty or failed output can never match an empty stream by chance.
        ASSERT_GT(reference.size(), 100u);
        const std::string status = read_file(dir.path("status"));
        // Through pipes, whose ends cannot be replaced by a file; and from and into files.
        EXPECT_EQ(run_shell(dir, "cat " + quoted(c.input) + " | $Q " + c.arguments + " - - 2>err | cat >piped"), 0);
        EXPECT_EQ(read_file(dir.path("piped")), reference);
        EXPECT_EQ(read_file(dir.path("err")), status) << "the status text keeps out of the converted bytes";
        EXPECT_EQ(run_shell(dir, "$Q " + c.arguments + " - - <" + quoted(c.input) + " >redirected 2>err"), 0);
        EXPECT_EQ(read_file(dir.path("redirected")), reference);
        EXPECT_EQ(testing::list_folder(dir.path("tmp")), "");
    }
}

TEST(CliStreams, FailedConversionWritesNothingToStandardOutput) {
    TempDir dir;
    // Sixty-four bytes of 'x' carry no record magic, so the conversion fails after reading
    // standard input, and standard output must stay empty rather than hold part of a list.
    write_file(dir.path("broken.dvb"), std::string(64, 'x'));
    EXPECT_EQ(run_shell(dir, "$Q dvb2xml - - <broken.dvb >out 2>err"), 1);
    EXPECT_EQ(read_file(dir.path("out")), "");
    EXPECT_NE(read_file(dir.path("err")), "");
    EXPECT_EQ(run_shell(dir, "$Q dvb2xml missing.dvb - >out 2>err"), 1);
    EXPECT_EQ(read_file(dir.path("out")), "");
    EXPECT_EQ(testing::list_folder(dir.path("tmp")), "");
    // With - given for both the services and the bouquets, the line ends with the usage code 2.
    EXPECT_EQ(run_shell(dir, "$Q tsid --services - - <broken.dvb >out 2>err"), 2);
}

// Bouquets without tsid are turned into the new layout, whose placeholders the file-to-file fill
// then replaces; that filled file is the reference for the streamed fill.
TEST(CliStreams, TsidFillsStandardInputIntoStandardOutput) {
    TempDir dir;
    write_file(dir.path("services.xml"), testing::services_new);
    write_file(dir.path("bouquets_old.xml"),
               "<zapit>\n<Bouquet name=\"Favourites\">\n"
               "<channel serviceID=\"6d66\" name=\"Example TV\" onid=\"0001\"/>\n</Bouquet>\n</zapit>\n");
    ASSERT_EQ(run_shell(dir, "$Q bouquets --to new bouquets_old.xml placeholders >/dev/null"), 0);
    ASSERT_EQ(run_shell(dir, "cp placeholders filled && $Q tsid --services services.xml filled >/dev/null"), 0);
    // The fill must have changed something, or matching it below would prove nothing.
    ASSERT_NE(read_file(dir.path("filled")), read_file(dir.path("placeholders")));
    EXPECT_EQ(run_shell(dir, "$Q tsid --services services.xml - <placeholders >streamed 2>/dev/null"), 0);
    EXPECT_EQ(read_file(dir.path("streamed")), read_file(dir.path("filled")));
    EXPECT_EQ(testing::list_folder(dir.path("tmp")), "");
}

// A FIFO, /dev/stdout on a pipe and /dev/null stay what they are and get the bytes.
TEST(CliStreams, OutputsThatAreNoRegularFilesAreWrittenStraightInto) {
    TempDir dir;
    TempDir inputs;
    const std::string input = inputs.path("services_old.xml");
    write_file(input, testing::services_old);
    ASSERT_EQ(run_shell(dir, "$Q services --to new " + quoted(input) + " reference >/dev/null"), 0);
    const std::string reference = read_file(dir.path("reference"));
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
    // The reader runs in the background with a 20-second limit, so the test cannot hang if the
    // tool never opens the FIFO; wait collects it before its bytes are read.
    EXPECT_EQ(run_shell(dir, "timeout 20 cat fifo >from-fifo & $Q services --to new " + quoted(input) + " fifo >/dev/null; wait"), 0);
    EXPECT_EQ(read_file(dir.path("from-fifo")), reference);
    // After the write the FIFO is still a FIFO, not replaced by a regular file.
    EXPECT_EQ(std::filesystem::status(dir.path("fifo")).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(run_shell(dir, "$Q services --to new " + quoted(input) + " /dev/stdout | cat >from-pipe"), 0);
    // The tool's status text goes into the same pipe as /dev/stdout, after the converted bytes, so
    // only the leading bytes are compared.
    EXPECT_EQ(read_file(dir.path("from-pipe")).substr(0, reference.size()), reference);
    EXPECT_EQ(run_shell(dir, "$Q services --to new " + quoted(input) + " /dev/null"), 0);
    EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);
    // Only the test's own files remain: no scratch or temporary file beside the outputs.
    EXPECT_EQ(testing::list_folder(dir.root()), "fifo\nfrom-fifo\nfrom-pipe\nreference\ntmp\n");
}

}  // namespace
}  // namespace quorvel
