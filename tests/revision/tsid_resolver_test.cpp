// The tsid update: lookup keys, letter case, first match, in-place filling, counts and failures.
#include "revision/tsid_resolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "convert/messages.h"
#include "convert/opening.h"
#include "revision/text_edit.h"
#include "support/file_faults.h"
#include "support/xml_check.h"
#include "support/fake_ui.h"
#include "support/literal_tsid_scan.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::FakeUi;
using testing::TempDir;
using testing::UiEvent;
using testing::read_file;
using testing::write_file;

// Prepended to every services text built in this file, so the services files start with the XML
// declaration.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";
// The only transponder of the example services; its id 0401 is the tsid that the worked example
// expects to replace the placeholder.
const std::string example_transponder =
    "<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" inversion=\"0\" symbol_rate=\"27500\" fec_inner=\"7\" polarization=\"1\">\n";
// Channel 6d66 "Example TV" sits under transponder 0401. The services file spells the attribute
// service_id, and the bouquets line spells it serviceID; the lookup key rewrites serviceID to
// service_id so that the two can meet.
const std::string example_services = declaration + "<zapit>\n<sat name=\"Example Sat\" diseqc=\"1\" position=\"0\">\n" +
                                     example_transponder +
                                     "<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"01\"/>\n";
const std::string example_channel =
    "<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\r\n";

// The information box expected when `open` placeholders are still unfilled after the update,
// formatted from the tsids_not_found message with that count.
std::string info_box(int open) { return format_text(messages::tsids_not_found, open); }

// Presses Update with both fields filled, as after a conversion.
FakeUi press_update(const std::string& services_path, const std::string& bouquets_path) {
    // Field 902 of the update dialog takes the services path and main field 1017 takes the
    // bouquets path. FailuresBeforeAnyWork shows that an empty first field gives "No Input-file
    // specified".
    FakeUi ui;
    ui.fields[{Window::update_dialog, 902}] = services_path;
    ui.set_main_field(1017, bouquets_path);
    // The whole update has run by the time this returns, so the callers read the complete event
    // list and the rewritten file right away.
    start_tsid_update(ui);
    return ui;
}

// The events come in a fixed order: wait cursor, searching status, the key before its lookup, the
// key with ...FOUND, the tsid found, the line count, then the arrow cursor again.
TEST(TsidResolver, WorkedExampleShowsKeyFoundAndTsidThenFillsInPlace) {
    TempDir dir;
    write_file(dir.path("services.xml"), example_services);
    write_file(dir.path("bouquets.xml"), "<zapit>\r\n" + example_channel + "</zapit>\r\n");
    FakeUi ui = press_update(dir.path("services.xml"), dir.path("bouquets.xml"));

    // serviceID is rewritten to service_id and the text is uppercased. The key is cut right behind
    // the fourth quote, which is the quote closing the name.
    const std::string key = "SERVICE_ID=\"6D66\" NAME=\"EXAMPLE TV\"";
    const std::vector<UiEvent> expected{{UiEvent::cursor, "wait"},
                                        {UiEvent::status, "searching tsid ... (please wait)"},
                                        {UiEvent::status, key},
                                        {UiEvent::status, key + "...FOUND"},
                                        {UiEvent::status, "0401"},
                                        {UiEvent::status, " (3) lines converted"},
                                        {UiEvent::cursor, "arrow"}};
    EXPECT_EQ(ui.events, expected);
    // Only the four placeholder bytes change; the CR LF endings and every other byte stay as
    // written.
    EXPECT_EQ(read_file(dir.path("bouquets.xml")),
              "<zapit>\r\n<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"0401\" onid=\"0001\" "
              "sat_position=\"0\"/>\r\n</zapit>\r\n");
    EXPECT_TRUE(testing::xml_text_is_well_formed(read_file(dir.path("bouquets.xml"))));
}

TEST(TsidResolver, LookupKeyRunsFromServiceIdToTheFourthQuote) {
    struct Case { const char* name; std::string line, key; };
    const std::vector<Case> cases = {
        {"service id and name", example_channel, "SERVICE_ID=\"6D66\" NAME=\"EXAMPLE TV\""},
        {"name not right behind the id", "<channel serviceID=\"6d66\" tsid=\"????\" onid=\"0001\" name=\"Example TV\"/>\n",
         "SERVICE_ID=\"6D66\" TSID=\"????\""},
        {"fewer than four quotes: the rest with its line end", "<channel tsid=\"????\" serviceID=\"6d66\"/>\r\n",
         "SERVICE_ID=\"6D66\"/>\r\n"},
        {"no line end", "serviceID=\"1\"", "SERVICE_ID=\"1\""},
        {"code page 437 umlauts only", "serviceID=\"ab\" name=\"\x84\x94\x81\xe4\xf6\xfc\"", "SERVICE_ID=\"AB\" NAME=\"\x8e\x99\x9a\xe4\xf6\xfc\""},
        {"a second serviceID before the fourth quote cuts the key short", "serviceID=\"1\" name=\"serviceID\" x",
         "SERVICE_ID=\"1\" NAME=\"SERVICE_ID"},
        {"zero byte kept", std::string("serviceID=\"1\" name=\"a\0b\" x", 26), std::string("SERVICE_ID=\"1\" NAME=\"A\0B\"", 25)},
        {"no serviceID", "<channel service_id=\"6d66\" name=\"x\"/>\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(build_lookup_key(c.line), c.key) << c.name;
}

TEST(TsidResolver, LookupKeyIsTheRestRewrittenUppercasedAndCutBehindTheFourthQuote) {
    // The key by its definition, step by step over the whole rest of the line.
    auto defined_key = [](std::string_view line) {
        // The key starts at the first "serviceID=" in the line; a line without one gives the empty
        // key.
        const std::size_t from = line.find("serviceID=");
        if (from == std::string_view::npos) return std::string();
        std::string key(line.substr(from));
        // Without a fourth quote, the cut falls past the end, and the whole rest is kept.
        std::size_t behind_fourth_quote = key.size();
        // Quotes are counted on the text before the rewrite, so the cut position refers to the
        // unrewritten bytes.
        for (std::size_t i = 0, quotes = 0; i < key.size(); ++i) {
            if (key[i] == '"' && ++quotes == 4) {
                behind_fourth_quote = i + 1;
                break;
            }
        }
        // Each rewrite lengthens the text by one byte, and every one of them lies before the cut
        // position.
        replace_all(key, "serviceID", "service_id");
        to_upper_text(key);
        // The +1 makes up for the leading rewrite alone. For `serviceID="1" name="serviceID" x`
        // the fourth quote gives 30, so the cut is at 31. The second rewrite moves the text one
        // byte further, and the key ends in SERVICE_ID without its closing quote, as the lookup
        // key cases expect.
        key.resize(std::min(key.size(), behind_fourth_quote + 1));
        return key;
    };
    // The pieces can join into whole or split "serviceID=" (for example "service" + "ID="), stray
    // quotes, a high byte, a zero byte and line ends, so every branch of the definition gets hit.
    const std::vector<std::string> pieces = {"serviceID", "serviceID=", "\"", "\"", "a", "Bc", " ", "\x84", std::string(1, '\0'),
                                             "\r\n", "service", "ID=", " name=\"", "????", std::string(40, 'x')};
    // A fixed seed makes any failing line come back on every run.
    std::mt19937 random(4711);
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        // Each line has 0 to 13 pieces, so the empty line is covered too.
        for (int n = static_cast<int>(random() % 14); n > 0; --n) line += pieces[random() % pieces.size()];
        // ASSERT stops at the first mismatch and prints the line that caused it.
        ASSERT_EQ(build_lookup_key(line), defined_key(line)) << line;
    }
}

TEST(TsidResolver, UppercasingChangesOnlyAsciiLettersAndThreeUmlauts) {
    // The length of 24 keeps the zero byte and the 'b' behind it in the text.
    std::string text("az AZ 09 _=\" \x81\x84\x94 \xe4\xf6\xfc \x9a \0b", 24);
    // The text is changed in place, and the call returns the same object it was given.
    EXPECT_EQ(&to_upper_text(text), &text);
    // ASCII letters are uppercased, and \x81, \x84 and \x94 become \x9a, \x8e and \x99. \xe4,
    // \xf6, \xfc, digits, punctuation and an existing \x9a stay as they are. The 'b' after the
    // zero byte is uppercased too, so the zero doesn't stop the pass.
    EXPECT_EQ(text, std::string("AZ AZ 09 _=\" \x9a\x8e\x99 \xe4\xf6\xfc \x9a \0B", 24));
}

TEST(TsidResolver, TsidIsTakenOnlyFromAFourCharacterQuotedId) {
    struct Case { const char* line; const char* tsid; };
    const Case cases[] = {
        {"<transponder id=\"0401\" onid=\"0001\">\n", "0401"},
        {"<transponder id=\"Ab_9\">", "Ab_9"},
        {"<transponder id=\"401\" onid=\"0001\">\n", ""},
        {"<transponder id=\"04011\">\n", ""},
        {"<transponder id=\"0401\n", ""},
        {"<transponder id=\"0401", ""},
        {"<transponder id=0401 >\n", ""},
        {"<TRANSPONDER ID=\"0401\">\n", ""},
        {"<channel service_id=\"1\"/>\n", ""},
    };
    // A tsid is returned only for exactly four characters between the quotes after id=, of any
    // kind ("Ab_9"). Three or five characters, a missing closing quote, no quotes at all or the
    // uppercase spelling give the empty string.
    for (const auto& c : cases) EXPECT_EQ(tsid_of_transponder_line(c.line), c.tsid) << c.line;
}

TEST(TsidResolver, MatchingRules) {
    const std::string t401 = "<transponder id=\"0401\" onid=\"0001\">\n";
    const std::string t402 = "<transponder id=\"0402\" onid=\"0001\">\n";
    struct Case {
        const char* name;
        std::string services, bouquets_line, filled;  // filled: the line afterwards, "" when unchanged
    };
    // Unless a case gives its own bouquets line, each case resolves the example channel, key
    // SERVICE_ID="6D66" NAME="EXAMPLE TV".
    const std::string open_line = example_channel;
    // Both sides are uppercased, so letter case never blocks a match, but every other byte must
    // agree, so one extra blank does. The first matching channel in file order decides. When it
    // has no transponder above it, the placeholder stays open even though a later channel would
    // match. A key that runs to the line end, like SERVICE_ID="1"/>\r\n, matches only the services
    // line that also ends in CR LF, here the one under 0402.
    const std::vector<Case> cases = {
        {"letter case of name and id is ignored", declaration + t401 + "<channel service_id=\"6D66\" name=\"EXAMPLE tv\"/>\n",
         open_line, "<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"0401\" onid=\"0001\" sat_position=\"0\"/>\r\n"},
        {"one blank more prevents the match", declaration + t401 + "<channel service_id=\"6d66\"  name=\"Example TV\"/>\n",
         open_line, ""},
        {"first channel in file order wins",
         declaration + t402 + "<channel service_id=\"6d66\" name=\"Example TV\"/>\n" + t401 +
             "<channel service_id=\"6d66\" name=\"Example TV\"/>\n",
         open_line, "<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"0402\" onid=\"0001\" sat_position=\"0\"/>\r\n"},
        {"a match above every transponder stays open, no later match is tried",
         declaration + "<channel service_id=\"6d66\" name=\"Example TV\"/>\n" + t401 +
             "<channel service_id=\"6d66\" name=\"Example TV\"/>\n",
         open_line, ""},
        {"services file without transponder lines", declaration + "<channel service_id=\"6d66\" name=\"Example TV\"/>\n",
         open_line, ""},
        {"a three-character transponder id leaves the placeholder open",
         declaration + "<transponder id=\"401\" onid=\"0001\">\n<channel service_id=\"6d66\" name=\"Example TV\"/>\n",
         open_line, ""},
        {"a transponder line that holds the channel counts for itself",
         declaration + "<transponder id=\"0777\"><channel service_id=\"6d66\" name=\"Example TV\"/>\n", open_line,
         "<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"0777\" onid=\"0001\" sat_position=\"0\"/>\r\n"},
        {"only placeholders are filled, not ???? in a name",
         declaration + t401 + "<channel service_id=\"1\" name=\"Quiz????\"/>\n",
         "<channel serviceID=\"1\" name=\"Quiz????\" tsid=\"????\" onid=\"1\"/>\r\n",
         "<channel serviceID=\"1\" name=\"Quiz????\" tsid=\"0401\" onid=\"1\"/>\r\n"},
        {"short key matches only a line ending in the same bytes",
         declaration + t401 + "<channel service_id=\"1\"/>\n" + t402 + "<channel service_id=\"1\"/>\r\n",
         "<channel tsid=\"????\" serviceID=\"1\"/>\r\n", "<channel tsid=\"0402\" serviceID=\"1\"/>\r\n"},
        {"no channel matches", declaration + t401, open_line, ""},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so no file from an earlier case is left around.
        TempDir dir;
        write_file(dir.path("services.xml"), c.services);
        const std::string bouquets = "<zapit>\r\n" + c.bouquets_line + "</zapit>\r\n";
        write_file(dir.path("bouquets.xml"), bouquets);
        FakeUi ui = press_update(dir.path("services.xml"), dir.path("bouquets.xml"));
        const bool filled = !c.filled.empty();
        const std::string written = read_file(dir.path("bouquets.xml"));
        // An unresolved update must leave the file byte-for-byte as it was.
        EXPECT_EQ(written, filled ? "<zapit>\r\n" + c.filled + "</zapit>\r\n" : bouquets) << c.name;
        EXPECT_TRUE(testing::xml_text_is_well_formed(written)) << c.name;
        // When the line was filled, no message appears; otherwise one box reports the single open
        // placeholder.
        EXPECT_EQ(ui.messages(), filled ? std::vector<std::string>{} : std::vector<std::string>{info_box(1)}) << c.name;
        // All bouquets files here have three lines, and the count is reported whether or not
        // anything was filled.
        EXPECT_EQ(ui.status_texts().back(), " (3) lines converted") << c.name;
    }
}

TEST(TsidResolver, CarriageReturnAloneEndsALineInBothFiles) {
    // Each channel under its own transponder, every line ended by CR alone (or the file's
    // end): read as one line, every placeholder would get the first channel's tsid.
    const std::string services = declaration + "\r<zapit>\r<transponder id=\"0401\">\r"
                                 "<channel service_id=\"0001\" name=\"One\"/>\r<transponder id=\"0402\">\r"
                                 "<channel service_id=\"0002\" name=\"Two\"/>\r</zapit>";
    std::string bouquets = "<zapit>\r<channel serviceID=\"0002\" name=\"Two\" tsid=\"????\"/>\r"
                           "<channel serviceID=\"0001\" name=\"One\" tsid=\"????\"/>\r</zapit>\r";
    FakeUi ui;
    // This works on the two texts directly, without files, and rewrites `bouquets` in place.
    EXPECT_EQ(fill_bouquet_tsids(ui, services, bouquets), 1);
    EXPECT_EQ(bouquets, "<zapit>\r<channel serviceID=\"0002\" name=\"Two\" tsid=\"0402\"/>\r"
                        "<channel serviceID=\"0001\" name=\"One\" tsid=\"0401\"/>\r</zapit>\r");
    // Four lines: the opening tag, two channels and the closing tag. The CR that ends the text
    // doesn't start an empty fifth line.
    EXPECT_EQ(ui.status_texts().back(), " (4) lines converted");
    EXPECT_TRUE(ui.messages().empty());

    // CR LF stays one line end; a CR before it ends a line of its own.
    std::string mixed = "<c serviceID=\"0001\" name=\"One\" tsid=\"????\"/>\r\r\n<c tsid=\"????\"/>\r\n";
    FakeUi mixed_ui;
    fill_bouquet_tsids(mixed_ui, services, mixed);
    EXPECT_EQ(mixed, "<c serviceID=\"0001\" name=\"One\" tsid=\"0401\"/>\r\r\n<c tsid=\"????\"/>\r\n");
    EXPECT_EQ(mixed_ui.status_texts().back(), " (3) lines converted");
    EXPECT_EQ(mixed_ui.messages(), std::vector<std::string>{info_box(1)});
}

TEST(TsidResolver, CountsEveryLineAndReportsEveryLineStillOpen) {
    TempDir dir;
    write_file(dir.path("services.xml"), example_services);
    const std::string bouquets =
        "<zapit tsid=\"????\">\r\n"  // no serviceID: counted as a line and as open, no lookup
        "<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"0999\" onid=\"0001\"/>\r\n"  // already filled
        "<channel serviceID=\"7777\" name=\"Gone\" tsid=\"????\" onid=\"0001\"/>\r\n"
        "</zapit>";
    write_file(dir.path("bouquets.xml"), bouquets);
    FakeUi ui = press_update(dir.path("services.xml"), dir.path("bouquets.xml"));
    // Nothing is resolved: 7777 has no channel in the services file, and the 6d66 line has no
    // placeholder. So the file keeps every byte even though its lookup found 0401.
    EXPECT_EQ(read_file(dir.path("bouquets.xml")), bouquets);
    // Two lines are open: the root tag with a placeholder but no serviceID, and the 7777 channel.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{info_box(2)});
    // The box is the event just before the final arrow cursor, after the count.
    EXPECT_EQ(ui.events.at(ui.events.size() - 2), (UiEvent{UiEvent::message, info_box(2), MessageIcon::information}));
    const std::vector<std::string> statuses{"searching tsid ... (please wait)",
                                            "SERVICE_ID=\"6D66\" NAME=\"EXAMPLE TV\"",
                                            "SERVICE_ID=\"6D66\" NAME=\"EXAMPLE TV\"...FOUND",
                                            "0401",
                                            "SERVICE_ID=\"7777\" NAME=\"GONE\"",
                                            " (4) lines converted"};
    // The 7777 key is shown without ...FOUND, and the root tag gets no status because it has no
    // key.
    EXPECT_EQ(ui.status_texts(), statuses);
}

TEST(TsidResolver, EmptyBouquetsFileCountsNoLines) {
    TempDir dir;
    write_file(dir.path("services.xml"), example_services);
    write_file(dir.path("bouquets.xml"), "");
    FakeUi ui = press_update(dir.path("services.xml"), dir.path("bouquets.xml"));
    // An empty file counts zero lines and gets no lookup statuses.
    EXPECT_EQ(ui.status_texts(),
              (std::vector<std::string>{"searching tsid ... (please wait)", " (0) lines converted"}));
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(read_file(dir.path("bouquets.xml")), "");
}

TEST(TsidResolver, FailuresBeforeAnyWork) {
    TempDir dir;
    const std::string bouquets = "<zapit>\r\n" + example_channel + example_channel + "</zapit>\r\n";
    write_file(dir.path("bouquets.xml"), bouquets);
    write_file(dir.path("services.xml"), example_services);
    const std::vector<std::string> searching{"searching tsid ... (please wait)"};

    FakeUi no_services = press_update("", dir.path("bouquets.xml"));
    EXPECT_EQ(no_services.messages(), std::vector<std::string>{"ERROR:\r\n\r\nNo Input-file specified !"});
    // The error comes before any lookup, so only the searching status appears.
    EXPECT_EQ(no_services.status_texts(), searching);
    // The cursor is reset even when the update stops early.
    EXPECT_EQ(no_services.events.back(), (UiEvent{UiEvent::cursor, "arrow"}));

    FakeUi no_bouquets = press_update(dir.path("services.xml"), "");
    EXPECT_EQ(no_bouquets.messages(), std::vector<std::string>{"ERROR:\r\n\r\nNo Output-file specified !"});

    FakeUi missing_bouquets = press_update(dir.path("nothing.xml"), dir.path("gone.xml"));
    // Both paths are missing, but the bouquets error is the one reported, so the bouquets file is
    // opened first, and the services file is not tried.
    EXPECT_EQ(missing_bouquets.messages(), std::vector<std::string>{"ERROR:\r\n\r\nOutput-file couldn't be opened !"});
    EXPECT_EQ(missing_bouquets.diagnostics(), std::vector<std::string>{"Couldn't read file: " + dir.path("gone.xml") + "\n"});
    // No output file is created by the failed open.
    EXPECT_FALSE(testing::file_exists(dir.path("gone.xml")));

    // The final count still runs and reports every open placeholder.
    FakeUi missing_services = press_update(dir.path("nothing.xml"), dir.path("bouquets.xml"));
    EXPECT_EQ(missing_services.messages(),
              (std::vector<std::string>{"ERROR:\r\n\r\nInput-file couldn't be opened !", info_box(2)}));
    EXPECT_EQ(missing_services.status_texts(), searching);
    EXPECT_EQ(read_file(dir.path("bouquets.xml")), bouquets);
    // No temporary or partial file is left next to the two inputs.
    EXPECT_EQ(testing::list_folder(dir.root()), "bouquets.xml\nservices.xml\n");
}

TEST(TsidResolver, ReadAndWriteFailuresStopTheUpdateAndAreReported) {
    struct Case { const char* name; FileFaults faults; const char* message; };
    const Case cases[] = {
        {"read fails", {-1, 100}, "ERROR:\r\n\r\nInput-file couldn't be read !"},
        {"write fails", {0, -1}, "ERROR:\r\n\r\nOutput-file couldn't be written !"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir.path("services.xml"), example_services);
        const std::string bouquets = "<zapit>\r\n" + example_channel + "</zapit>\r\n";
        write_file(dir.path("bouquets.xml"), bouquets);
        FakeUi ui;
        {
            // The faults apply only inside this block, so the reads of the results afterwards are
            // not affected.
            testing::FaultGuard faults(c.faults);
            ui = press_update(dir.path("services.xml"), dir.path("bouquets.xml"));
        }
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message}) << c.name;
        // On either failure, the bouquets file keeps its original bytes.
        EXPECT_EQ(read_file(dir.path("bouquets.xml")), bouquets) << c.name;
        // The lookups were shown as they happened; the line count, a claim of success, never.
        const std::vector<std::string> searching{"searching tsid ... (please wait)"};
        const std::vector<std::string> progress{"searching tsid ... (please wait)",
                                                "SERVICE_ID=\"6D66\" NAME=\"EXAMPLE TV\"",
                                                "SERVICE_ID=\"6D66\" NAME=\"EXAMPLE TV\"...FOUND", "0401"};
        // In the write-failure case (read_budget 0) only the searching status appears. In the
        // read-failure case (read_budget -1) the lookup of the example channel and its tsid 0401
        // are shown first.
        EXPECT_EQ(ui.status_texts(), c.faults.read_budget >= 0 ? searching : progress) << c.name;
        EXPECT_EQ(testing::list_folder(dir.root()), "bouquets.xml\nservices.xml\n") << c.name;
        // The cursor is reset on both failure paths.
        EXPECT_EQ(ui.events.back(), (UiEvent{UiEvent::cursor, "arrow"})) << c.name;
    }
}

// The index must answer exactly as the scan of the whole services file for every line.
void expect_same_as_literal_scan(const std::string& services, const std::string& bouquets, const std::string& label) {
    TempDir dir;
    write_file(dir.path("services.xml"), services);
    // Two copies of the same bouquets text, so that each method rewrites its own file.
    write_file(dir.path("indexed.xml"), bouquets);
    write_file(dir.path("literal.xml"), bouquets);
    FakeUi ui = press_update(dir.path("services.xml"), dir.path("indexed.xml"));
    // The reference answer comes from literal_tsid_scan on the same services file.
    const auto literal = testing::literal_tsid_scan(dir.path("services.xml"), dir.path("literal.xml"));
    ASSERT_TRUE(literal.opened);
    EXPECT_EQ(read_file(dir.path("indexed.xml")), read_file(dir.path("literal.xml"))) << label;
    std::vector<std::string> expected_statuses{"searching tsid ... (please wait)"};
    // The literal scan's statuses lack the opening searching status, so it is put in front before
    // comparing.
    expected_statuses.insert(expected_statuses.end(), literal.status_texts.begin(), literal.status_texts.end());
    EXPECT_EQ(ui.status_texts(), expected_statuses) << label;
    // A box is expected only when the literal scan left placeholders open, and it carries the same
    // count.
    EXPECT_EQ(ui.messages(), literal.open_placeholders ? std::vector<std::string>{info_box(literal.open_placeholders)}
                                                       : std::vector<std::string>{})
        << label;
}

TEST(TsidResolver, IndexAnswersAsTheFileOrderScanOnTrickyInput) {
    // Each services line probes one rule. Channel 9 comes before any transponder and again under
    // 0403. There is a channel on its transponder line, a second service_id within one line,
    // uppercase attribute names, and duplicate short keys with LF and CR LF endings. The services
    // file also has a high byte, a three-character transponder id, a zero byte, a name holding
    // serviceID, and a last line without an end.
    const std::string services =
        declaration +
        "<channel service_id=\"9\" name=\"Above\"/>\n"
        "<transponder id=\"0401\"><channel service_id=\"1\" name=\"On the transponder line\"/>\n"
        "<channel service_id=\"2\" name=\"A\" service_id=\"3\" name=\"Second in line\"/>\n"
        "<channel SERVICE_ID=\"4\" NAME=\"UPPER\"/>\r\n"
        "<channel service_id=\"5\"/>\r\n"
        "<channel service_id=\"5\"/>\n"
        "<transponder id=\"0402\">\n"
        "<channel service_id=\"5\" x=\"y\" service_id=\"5\"/>\r\n"
        "<channel service_id=\"6\" name=\"Servic\x84\"/>\n"
        "<transponder id=\"401\">\n"
        "<channel service_id=\"7\" name=\"Bad id\"/>\n" +
        std::string("<channel service_id=\"8\" name=\"nul\0here\"/>\n", 42) +
        "<transponder id=\"0403\">\n"
        "<channel service_id=\"9\" name=\"Above\"/>\n"
        "<channel service_id=\"10\" name=\"x serviceID\" tail\n"
        "<channel service_id=\"11\"/>";
    // The bouquets lines ask for each of those channels, some in other letter case, some with the
    // placeholder before serviceID so that the key runs to the line end.
    const std::string bouquets =
        "<zapit>\r\n"
        "<channel serviceID=\"1\" name=\"On the transponder line\" tsid=\"????\"/>\r\n"
        "<channel serviceID=\"3\" name=\"Second in line\" tsid=\"????\"/>\r\n"
        "<channel serviceID=\"4\" name=\"upper\" tsid=\"????\"/>\r\n"
        "<channel tsid=\"????\" serviceID=\"5\"/>\r\n"
        "<channel tsid=\"????\" serviceID=\"5\"/>\n"
        "<channel serviceID=\"6\" name=\"SERVIC\x8e\" tsid=\"????\"/>\r\n"
        "<channel serviceID=\"7\" name=\"Bad id\" tsid=\"????\"/>\r\n" +
        std::string("<channel serviceID=\"8\" name=\"NUL\0HERE\" tsid=\"????\"/>\r\n", 52) +
        "<channel serviceID=\"9\" name=\"Above\" tsid=\"????\"/>\r\n"
        "<channel serviceID=\"10\" name=\"x serviceID\" tail tsid=\"????\"\r\n"
        "<channel tsid=\"????\" serviceID=\"11\"/>";
    expect_same_as_literal_scan(services, bouquets, "tricky");
}

TEST(TsidResolver, IndexAnswersAsTheFileOrderScanOnGeneratedInput) {
    // A fixed seed keeps every generated round the same from run to run.
    std::mt19937 random(20261212);
    // Ids that end before, at and past the eighth byte behind "SERVICE_ID=", with zero bytes
    // where a shorter one ends: the index settles most comparisons on those eight bytes.
    const std::vector<std::string> ids = {"1", "2", "6d66", "6D66", "", std::string("1\0", 2), "12345", "1234567",
                                          "12345678"};
    // Names that are the beginnings of others, and names holding the words of a key, which
    // cut the key short or give a services line a second place where a key may begin.
    const std::vector<std::string> names = {"A",           "a",           "\x84", "\x8e", "A ", "serviceID", "",
                                            "AB",          "serviceID A", "service_id A",  "x\" serviceID=\"1",
                                            "SERVICE_ID=\"2\" NAME=\"A"};
    // Only the last line may end in any of these or in nothing; the inner lines end in LF, CR LF
    // or CR alone.
    const std::vector<std::string> ends = {"\n", "\r\n", "\r\r\n", ""};
    const std::vector<std::string> transponders = {"0401", "0402", "401", "04031"};
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int round = 0; round < 200; ++round) {
        std::string services, bouquets;
        const int services_lines = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < services_lines; ++i) {
            const std::string end = i + 1 == services_lines ? pick(ends) : pick({"\n", "\r\n", "\r"});
            // Of five draws, one gives a transponder line, one a channel without a name, one two
            // channels on one line, and two a single named channel.
            switch (random() % 5) {
            case 0: services += "<transponder id=\"" + pick(transponders) + "\">" + end; break;
            case 1: services += "<channel service_id=\"" + pick(ids) + "\"/>" + end; break;
            case 2:
                services += "<channel service_id=\"" + pick(ids) + "\" name=\"" + pick(names) +
                            "\"/><channel service_id=\"" + pick(ids) + "\" name=\"" + pick(names) + "\"/>" + end;
                break;
            default: services += "<channel service_id=\"" + pick(ids) + "\" name=\"" + pick(names) + "\"/>" + end;
            }
        }
        const int bouquets_lines = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < bouquets_lines; ++i) {
            const std::string end = i + 1 == bouquets_lines ? pick(ends) : pick({"\n", "\r\n", "\r"});
            // Of four draws, one gives a placeholder-first channel whose key runs to the line end,
            // one a Bouquet tag without serviceID, and two a full channel line.
            switch (random() % 4) {
            case 0: bouquets += "<channel tsid=\"????\" serviceID=\"" + pick(ids) + "\"/>" + end; break;
            case 1: bouquets += "<Bouquet name=\"" + pick(names) + "\">" + end; break;
            default:
                bouquets += "<channel serviceID=\"" + pick(ids) + "\" name=\"" + pick(names) + "\" tsid=\"????\"/>" + end;
            }
        }
        expect_same_as_literal_scan(services, bouquets, "round " + std::to_string(round));
        // Generation stops after the first failing round, so a failure reports one round instead
        // of many.
        if (HasFailure()) break;
    }
}

TEST(TsidResolver, IndexAnswersAsTheFileOrderScanOnALargeFile) {
    // Big enough that the index and the bouquets outgrow their first blocks: thousands of
    // channels, each id on several transponders in varying letter case, and a bouquets
    // file of a few megabytes whose lookups land all over the services file.
    std::string services = declaration + "<zapit>\n";
    for (int transponder = 0; transponder < 600; ++transponder) {
        // Transponder ids run from 0001 to 0258 in hex, each exactly four characters.
        services += format_text("<transponder id=\"%04x\" onid=\"0001\">\n", transponder + 1);
        for (int channel = 0; channel < 10; ++channel) {
            // With id = (transponder * 7 + channel) % 2500, the same id comes back on many
            // transponders, so the first match in file order decides.
            const int id = (transponder * 7 + channel) % 2500;
            // Every third transponder, starting with the first, is written entirely in uppercase,
            // attribute names and hex digits included.
            services += format_text(transponder % 3 ? "<channel service_id=\"%04x\" name=\"Channel %d\"/>\n"
                                                    : "<channel SERVICE_ID=\"%04X\" NAME=\"CHANNEL %d\"/>\n",
                                    id, id % 900);
        }
    }
    std::string bouquets = "<zapit>\r\n";
    for (int entry = 0; entry < 200; ++entry) {
        // Ids up to 2599 are asked for, but the services file holds none of 2500 to 2599. Entry 68
        // gives 68 * 37 = 2516, so that placeholder stays open.
        const int id = entry * 37 % 2600;
        // The name uses the same id % 900 as the services file, and only its letter case differs.
        bouquets += format_text("<channel serviceID=\"%04x\" name=\"channel %d\" tsid=\"????\"/>\r\n", id, id % 900);
        // About 16000 bytes of blanks after each channel bring the file past three megabytes.
        // These filler lines are counted but have no key.
        bouquets += std::string(16000, ' ') + "\r\n";
    }
    expect_same_as_literal_scan(services, bouquets + "</zapit>\r\n", "large");
}

}  // namespace
}  // namespace quorvel
