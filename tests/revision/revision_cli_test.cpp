// quorvel-cli services, bouquets and tsid as a user runs them: files, terminal output, exit codes.
#include <gtest/gtest.h>

#include <string>

#include "support/xml_check.h"
#include "revision/zapit_fixtures.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::TempDir;
using testing::read_file;
using testing::with_crlf;
using testing::write_file;
using testing::quoted;
using testing::run_cli;

const std::string open_placeholder_box =
    "INFORMATION: bouquet-file generated! ... but 1 count tsid's not found in services-file. please correct the "
    "bouquet-file by searching following string -> tsid=\"????\" !\n";

// A round trip through both directions gives back the old services fixture, but with CR LF line
// ends, since the converted files are written that way.
TEST(RevisionCli, ServicesBothWays) {
    TempDir dir;
    write_file(dir.path("old.xml"), testing::services_old);
    auto to_new = run_cli(dir, "services --to new " + quoted(dir.path("old.xml")) + " " + quoted(dir.path("new.xml")));
    EXPECT_EQ(to_new.exit_code, 0);
    EXPECT_EQ(to_new.out, " (13) lines converted\n");
    EXPECT_EQ(to_new.err, "");
    EXPECT_TRUE(testing::xml_text_is_well_formed(read_file(dir.path("new.xml"))));

    auto back = run_cli(dir, "services --to old " + quoted(dir.path("new.xml")) + " " + quoted(dir.path("back.xml")));
    EXPECT_EQ(back.exit_code, 0);
    EXPECT_EQ(read_file(dir.path("back.xml")), with_crlf(testing::services_old));
}

// Converting the new bouquets to old drops their tsids. Converting back with --services looks them
// up in the services file, so the result matches the new fixture, apart from the CR LF line ends.
TEST(RevisionCli, BouquetsToNewWithServicesFillsTheTsids) {
    TempDir dir;
    write_file(dir.path("services.xml"), testing::services_new);
    write_file(dir.path("new.xml"), testing::bouquets_new);
    auto to_old = run_cli(dir, "bouquets --to old " + quoted(dir.path("new.xml")) + " " + quoted(dir.path("old.xml")));
    EXPECT_EQ(to_old.exit_code, 0);
    EXPECT_EQ(to_old.out, " (12) lines converted\n");
    EXPECT_TRUE(testing::xml_text_is_well_formed(read_file(dir.path("old.xml"))));

    auto to_new = run_cli(dir, "bouquets --to new --services " + quoted(dir.path("services.xml")) + " " +
                                   quoted(dir.path("old.xml")) + " " + quoted(dir.path("filled.xml")));
    EXPECT_EQ(to_new.exit_code, 0);
    EXPECT_EQ(to_new.out, " (12) lines converted\n");
    EXPECT_EQ(to_new.err, "");
    EXPECT_EQ(read_file(dir.path("filled.xml")), with_crlf(testing::bouquets_new));
}

TEST(RevisionCli, BouquetsToNewWithoutServicesLeavesPlaceholdersAndTheTsidCommandFillsThem) {
    TempDir dir;
    write_file(dir.path("services.xml"), testing::services_new);
    write_file(dir.path("old.xml"),
               "<zapit>\n<channel serviceID=\"6d66\" name=\"Example TV\" onid=\"0001\"/>\n"
               "<channel serviceID=\"ffff\" name=\"Unknown\" onid=\"0001\"/>\n</zapit>\n");
    auto converted = run_cli(dir, "bouquets --to new " + quoted(dir.path("old.xml")) + " " + quoted(dir.path("new.xml")));
    EXPECT_EQ(converted.exit_code, 0);
    EXPECT_NE(converted.out.find("quorvel-cli tsid --services"), std::string::npos) << converted.out;
    EXPECT_TRUE(converted.out.ends_with(" (4) lines converted\n")) << converted.out;
    const std::string with_placeholders = read_file(dir.path("new.xml"));
    EXPECT_NE(with_placeholders.find("name=\"Example TV\" tsid=\"????\""), std::string::npos);

    auto filled = run_cli(dir, "tsid --services " + quoted(dir.path("services.xml")) + " " + quoted(dir.path("new.xml")));
    EXPECT_EQ(filled.exit_code, 0);
    EXPECT_EQ(filled.out, open_placeholder_box + " (4) lines converted\n");
    EXPECT_EQ(filled.err, "");
    const std::string after = read_file(dir.path("new.xml"));
    // The size stays equal here because the placeholder and the filled value 0401 are both four
    // characters long.
    EXPECT_EQ(after.size(), with_placeholders.size());
    EXPECT_NE(after.find("name=\"Example TV\" tsid=\"0401\""), std::string::npos);
    EXPECT_NE(after.find("name=\"Unknown\" tsid=\"????\""), std::string::npos);
    EXPECT_TRUE(testing::xml_text_is_well_formed(after));

    // Nothing to fill, nothing to advise.
    write_file(dir.path("plain.xml"), "<zapit>\n</zapit>\n");
    auto plain = run_cli(dir, "bouquets --to new " + quoted(dir.path("plain.xml")) + " " + quoted(dir.path("plain_new.xml")));
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(plain.out, " (2) lines converted\n");
}

// A file that cannot be opened gives exit code 1, with the error on stderr. For tsid, stdout still
// carries the read failure, the placeholder notice and the searching line, in that order.
// Malformed command lines give exit code 2: a missing --to, an unknown direction, a missing output
// file, --services with --to old, and tsid without --services or without a bouquet file.
TEST(RevisionCli, FailuresGiveExitCodeOneAndUsageErrorsTwo) {
    TempDir dir;
    write_file(dir.path("bouquets.xml"), "<channel serviceID=\"1\" name=\"x\" tsid=\"????\" onid=\"1\"/>\r\n");
    auto no_services =
        run_cli(dir, "tsid --services " + quoted(dir.path("missing.xml")) + " " + quoted(dir.path("bouquets.xml")));
    EXPECT_EQ(no_services.exit_code, 1);
    EXPECT_EQ(no_services.err, "ERROR: Input-file couldn't be opened !\n");
    EXPECT_EQ(no_services.out, "Couldn't read file: " + dir.path("missing.xml") + "\n" + open_placeholder_box +
                                   "searching tsid ... (please wait)\n");

    auto no_input = run_cli(dir, "services --to new " + quoted(dir.path("missing.xml")) + " " + quoted(dir.path("o.xml")));
    EXPECT_EQ(no_input.exit_code, 1);
    EXPECT_EQ(no_input.err, "ERROR: Input-file couldn't be opened !\n");

    for (const char* wrong : {"services a b", "services --to sideways a b", "services --to new a",
                              "bouquets --to old --services s a b", "tsid bouquets.xml", "tsid --services s"})
        EXPECT_EQ(run_cli(dir, wrong).exit_code, 2) << wrong;
}

}  // namespace
}  // namespace quorvel
