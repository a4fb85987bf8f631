// enigma2's bouquet files into the model: each bouquet TV or radio as listed, markers, streams and nested bouquets kept, missing files named.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "enigma2/enigma2.h"

namespace quorvel {
namespace {

using Folder = std::map<std::string, std::string, std::less<>>;

// Holds everything read_enigma2_bouquets hands back, so that a test can check success, the model,
// the counts and the error text from one value.
struct Read {
    bool ok = false;
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;
};

// Only the index files present in the folder are passed as indexes, TV before radio, so TV
// bouquets come first in the model. Every other file is reached through the opener, which returns
// nullopt for a name the folder lacks; that is how the reader meets a missing file. The opener and
// the views point into the folder's strings, so the folder must outlive the call.
Read read(const Folder& folder) {
    Read result;
    std::vector<BouquetIndex> indexes;
    for (std::string_view name : {"bouquets.tv", "bouquets.radio"})
        if (auto found = folder.find(name); found != folder.end()) indexes.push_back({found->first, found->second});
    const BouquetFileOpener open = [&](std::string_view name) -> std::optional<std::string_view> {
        const auto found = folder.find(name);
        if (found == folder.end()) return std::nullopt;
        return std::string_view(found->second);
    };
    // The model and counts are filled in place; ok carries the reader's own result, and error is
    // read only when it is false.
    result.ok = read_enigma2_bouquets(indexes, open, result.model, result.counts, result.error);
    return result;
}

// The flags go in the second field, and the third is always 1, even in a radio index. For example,
// from_bouquet("7", "userbouquet.a.tv") gives #SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET
// "userbouquet.a.tv" ORDER BY bouquet followed by CRLF.
std::string from_bouquet(std::string_view flags, std::string_view file) {
    return "#SERVICE 1:" + std::string(flags) + ":1:0:0:0:0:0:0:0:FROM BOUQUET \"" + std::string(file) +
           "\" ORDER BY bouquet\r\n";
}

// Each bouquet as "name kind: entry, entry": a channel by its name and sid, a stream by its
// name and URL, a marker in brackets, a nested bouquet by its number in braces.
std::vector<std::string> outline(const ChannelModel& model) {
    std::vector<std::string> lines;
    for (const Bouquet& bouquet : model.bouquets) {
        // A marker bouquet is a title that stands in the index between bouquets and holds no
        // entries, so only its name and kind are printed.
        if (bouquet.is_marker()) {
            lines.push_back("[" + std::string(model.name_of(bouquet.name)) +
                            (bouquet.kind == BouquetKind::radio ? "] radio" : "] tv"));
            continue;
        }
        // The flags always come in the same order, hidden, nested, alternatives, so that expected
        // lines compare as plain strings.
        std::string line = std::string(model.name_of(bouquet.name)) +
                           (bouquet.kind == BouquetKind::radio ? " radio" : " tv") +
                           (bouquet.get(Field::hidden) == 1 ? " hidden" : "") + (bouquet.nested ? " nested" : "") +
                           (bouquet.alternatives ? " alternatives" : "") + ":";
        // A bouquet's entries are one run in model.entries, entry_count long, starting at
        // first_entry.
        for (std::uint32_t e = 0; e < bouquet.entry_count; ++e) {
            const BouquetEntry& entry = model.entries[bouquet.first_entry + e];
            const std::string name(model.name_of(entry.name));
            if (entry.kind == EntryKind::marker) line += " [" + name + "]";
            else if (entry.kind == EntryKind::bouquet) line += " {" + std::to_string(entry.sub_bouquet) + "}";
            else if (entry.url.length > 0) line += ' ' + name + '@' + std::string(model.name_of(entry.url));
            else line += ' ' + name + '/' + std::to_string(entry.get(Field::entry_service_id));
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(BouquetReader, KeepsKindsMarkersStreamsAndNestedBouquets) {
    const Folder folder = {
        {"bouquets.tv", "#NAME User - bouquets (TV)\r\n" + from_bouquet("7", "userbouquet.news.tv") +
                            // the legacy short form: the file name alone
                            "#SERVICE 1:7:1:0:0:0:0:0:0:0:userbouquet.sport.tv\r\n" +
                            from_bouquet("519", "userbouquet.abm.tv") +
                            "#SERVICE 1:64:0:0:0:0:0:0:0:0::between bouquets\r\n"},
        {"bouquets.radio", "#NAME User - bouquets (Radio)\r\n" + from_bouquet("7", "userbouquet.news.radio") +
                               from_bouquet("7", "userbouquet.music.radio")},
        {"userbouquet.news.tv",
         "#NAME News\r\n"
         "#SERVICE 1:64:0:0:0:0:0:0:0:0::--- Germany ---\r\n#DESCRIPTION --- Germany ---\r\n"
         "#SERVICE 1:0:19:283D:3FB:1:C00000:0:0:0:\r\n#DESCRIPTION Das Erste HD\xE2\x80\xA2" "ARD\r\n"
         "#SERVICE 1:320:1:0:0:0:0:0:0:0::numbered\r\n"
         "#SERVICE 1:134:1:0:0:0:0:0:0:0:FROM BOUQUET \"alternatives.__zdf.tv\" ORDER BY bouquet\r\n" +
             from_bouquet("7", "userbouquet.sub.tv") +
             "#SERVICE 1:0:1:6D66:437:1:C00000:0:0:0::ZDF%3a Info\r\n"
             "#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//example.org/live.m3u8:Web TV\r\n#DESCRIPTION Web TV\r\n"},
        // LF only, and a sub-bouquet that names itself
        {"userbouquet.sub.tv", "#NAME Sub\n#SERVICE: 1:0:1:1:2:3:820000:0:0:0:\n#DESCRIPTION: Sub One\n" +
                                   from_bouquet("7", "userbouquet.sub.tv") + "#SERVICE 1:832:0:0:0:0:0:0:0:0::\n"},
        {"alternatives.__zdf.tv",
         "#NAME ZDF\r\n#SERVICE 1:0:19:2B66:3F3:1:C00000:0:0:0:\r\n#SERVICE 1:0:1:6D66:437:1:C00000:0:0:0:\r\n"},
        {"userbouquet.sport.tv", "#NAME Sport\r\n#SERVICE 1:0:1:A:B:C:CE40000:0:0:0:\r\n"},
        {"userbouquet.abm.tv", "#NAME ABM\r\n"},
        {"userbouquet.news.radio", "#NAME News\r\n#SERVICE 1:0:2:6F:44D:1:C00000:0:0:0:\r\n#DESCRIPTION Radio One\r\n"},
        // a radio bouquet holding a TV channel stays a radio bouquet
        {"userbouquet.music.radio", "#SERVICE 1:0:A:70:44D:1:C00000:0:0:0:\r\n#SERVICE 1:0:19:71:44D:1:C00000:0:0:0:\r\n"},
    };
    Read result = read(folder);
    ASSERT_TRUE(result.ok) << result.error;
    // Nested bouquets follow the bouquet that names them, so {1} is the ZDF alternatives and {2}
    // is Sub, both placed before Sport. ZDF%3a comes back as "ZDF:", and the sids 0x2B66 and
    // 0x6D66 read as 11110 and 28006. In Sub, the line that names Sub again leaves no entry, and
    // the 1:832 line without a name prints as []. The index line with flags 519 makes ABM hidden.
    // The music file has no #NAME, so it gets the name "Favourites (Radio)".
    const std::vector<std::string> expected = {
        "News tv: [--- Germany ---] Das Erste HD/10301 [numbered] {1} {2} ZDF: Info/28006 "
        "Web TV@http://example.org/live.m3u8",
        "ZDF tv nested alternatives: /11110 /28006",
        "Sub tv nested: Sub One/1 []",
        "Sport tv: /10",
        "ABM tv hidden:",
        "[between bouquets] tv",
        "News radio: Radio One/111",
        "Favourites (Radio) radio: /112 /113",
    };
    EXPECT_EQ(outline(result.model), expected);
    // Nothing is lost in reading: the title between the bouquets and the group of
    // alternatives keep their places.
    EXPECT_EQ(result.counts.markers_left_out, 0);
    EXPECT_EQ(result.counts.alternatives_left_out, 0);
    EXPECT_TRUE(result.counts.missing_bouquet_files.empty());
    // Markers, alternatives and streams keep the reference they were read with.
    EXPECT_EQ(result.model.name_of(result.model.entries[0].reference), "1:64:0:0:0:0:0:0:0:0::--- Germany ---");
    EXPECT_EQ(result.model.name_of(result.model.entries[3].reference),
              "1:134:1:0:0:0:0:0:0:0:FROM BOUQUET \"alternatives.__zdf.tv\" ORDER BY bouquet");
    EXPECT_EQ(result.model.name_of(result.model.entries[6].reference),
              "4097:0:1:0:0:0:0:0:0:0:http%3a//example.org/live.m3u8:Web TV");
    // Bouquet 5 is the title that stands in the index after News, ZDF, Sub, Sport and ABM.
    EXPECT_EQ(result.model.name_of(result.model.bouquets[5].marker), "1:64:0:0:0:0:0:0:0:0::between bouquets");
}

// Markers, numbered markers and spacers carry no channel, whatever they are called; an
// invisible entry that names a channel is a channel.
TEST(BouquetReader, SpacersAndMarkersNameNoChannel) {
    // The second field and the presence of ids decide the kind. 512 with a sid is a channel, while
    // 512 without ids is a marker. A reference with all ids zero and flags 0 is still a service.
    const std::pair<const char*, EntryKind> cases[] = {
        {"1:64:0:0:0:0:0:0:0:0::Title", EntryKind::marker},
        {"1:64:3:0:0:0:0:0:0:0:", EntryKind::marker},
        {"1:320:0:0:0:0:0:0:0:0::numbered", EntryKind::marker},
        {"1:832:0:0:0:0:0:0:0:0:", EntryKind::marker},
        {"1:832:D:0:0:0:0:0:0:0:", EntryKind::marker},
        {"1:512:0:0:0:0:0:0:0:0:", EntryKind::marker},
        {"1:256:0:0:0:0:0:0:0:0:", EntryKind::marker},
        {"1:512:1:283D:3FB:1:C00000:0:0:0:", EntryKind::service},
        {"1:0:1:0:0:0:0:0:0:0:", EntryKind::service},
        {"4097:0:1:0:0:0:0:0:0:0:http%3a//h/x:X", EntryKind::stream},
    };
    for (const auto& [reference, kind] : cases) {
        // Each case gets a folder of its own holding a single entry, so entries[0] is the one
        // under test.
        const Folder folder = {{"bouquets.tv", from_bouquet("7", "userbouquet.a.tv")},
                               {"userbouquet.a.tv", "#NAME A\r\n#SERVICE " + std::string(reference) + "\r\n"}};
        Read result = read(folder);
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(result.model.entries.size(), 1u) << reference;
        EXPECT_EQ(result.model.entries[0].kind, kind) << reference;
    }
}

TEST(BouquetReader, EntryValuesFromTheReference) {
    const Folder folder = {
        {"bouquets.tv", from_bouquet("7", "userbouquet.a.tv")},
        {"userbouquet.a.tv", "#NAME A\r\n"
                             "#SERVICE 1:0:19:283D:3FB:1:C00000:0:0:0:\r\n"
                             "#SERVICE 1:0:1:1:2:3:CE40000:0:0:0:\r\n"
                             "#SERVICE 1:0:1:4:5:85:FFFF0000:0:0:0:\r\n"
                             "#SERVICE 1:0:16:4:5:2114:EEEE0000:0:0:0:\r\n"
                             "#SERVICE 1:0:1:5:6:7:82B8B2:0:0:0:\r\n"},
    };
    Read result = read(folder);
    ASSERT_TRUE(result.ok) << result.error;
    struct Expected {
        std::uint32_t type, sid, tsid, onid, name_space, position;
    };
    // The expected positions agree with the namespace's upper 16 bits. 0xC00000 gives 0xC0, which
    // is 192. 0xCE40000 gives 0xCE4, which is 3300, and the expected -300 equals 3300 less 3600,
    // stored wrapped in a uint32. 0x82B8B2 gives 0x82, which is 130. The namespaces 0xFFFF0000 and
    // 0xEEEE0000 give no_value.
    const std::vector<Expected> expected = {
        {0x19, 0x283D, 0x3FB, 1, 0xC00000, 192},
        {1, 1, 2, 3, 0xCE40000, static_cast<std::uint32_t>(-300)},
        {1, 4, 5, 0x85, 0xFFFF0000, no_value},
        {0x16, 4, 5, 0x2114, 0xEEEE0000, no_value},
        {1, 5, 6, 7, 0x82B8B2, 130},  // a hashed namespace still names its position
    };
    // Each #SERVICE line of the file makes exactly one entry here.
    ASSERT_EQ(result.model.entries.size(), expected.size());
    for (std::size_t e = 0; e < expected.size(); ++e) {
        const BouquetEntry& entry = result.model.entries[e];
        EXPECT_EQ(entry.get(Field::entry_service_type), expected[e].type) << e;
        EXPECT_EQ(entry.get(Field::entry_service_id), expected[e].sid) << e;
        EXPECT_EQ(entry.get(Field::entry_transport_stream_id), expected[e].tsid) << e;
        EXPECT_EQ(entry.get(Field::entry_original_network_id), expected[e].onid) << e;
        EXPECT_EQ(entry.get(Field::entry_name_space), expected[e].name_space) << e;
        EXPECT_EQ(entry.get(Field::entry_position), expected[e].position) << e;
    }
}

// enigma2 loads the other bouquets where one's file is missing; the missing ones are named once.
TEST(BouquetReader, LeavesOutAndNamesMissingFiles) {
    // gone.tv is named twice in the index, sub.tv is named inside a.tv but absent, and the radio
    // index names an absent file as well.
    const Folder folder = {
        {"bouquets.tv", "#NAME x\r\n" + from_bouquet("7", "userbouquet.gone.tv") + from_bouquet("7", "userbouquet.a.tv") +
                            from_bouquet("7", "userbouquet.gone.tv")},
        {"bouquets.radio", from_bouquet("7", "userbouquet.LastScanned.radio")},
        {"userbouquet.a.tv", "#NAME A\r\n" + from_bouquet("7", "userbouquet.sub.tv") +
                                 "#SERVICE 1:0:1:1:2:3:C00000:0:0:0:\r\n"},
    };
    Read result = read(folder);
    ASSERT_TRUE(result.ok) << result.error;
    // Only A survives, with its one channel of sid 1; the line naming the missing sub-bouquet
    // leaves no entry.
    EXPECT_EQ(outline(result.model), std::vector<std::string>{"A tv: /1"});
    // Each missing name is listed once, in the order first met: the TV index first, then inside A,
    // then the radio index.
    EXPECT_EQ(result.counts.missing_bouquet_files,
              (std::vector<std::string>{"userbouquet.gone.tv", "userbouquet.sub.tv", "userbouquet.LastScanned.radio"}));
}

TEST(BouquetReader, RefusesPathsOutsideTheFolderAndBrokenReferences) {
    struct Case {
        Folder folder;
        std::string message;
    };
    // Line numbers in the messages count the first line of the file as 1. '../lamedb' exists in
    // the folder and is still refused, so the refusal rests on the name alone. 283G holds a
    // non-hex digit, and 10000 is one past the 16-bit range.
    const std::vector<Case> cases = {
        {{{"bouquets.radio", "#NAME x\r\n" + from_bouquet("7", "../lamedb")}, {"../lamedb", ""}},
         "'bouquets.radio', line 2: FROM BOUQUET names '../lamedb', which is outside the folder."},
        {{{"bouquets.tv", from_bouquet("7", "userbouquet.a.tv")},
          {"userbouquet.a.tv", "#NAME A\r\n" + from_bouquet("7", "/etc/enigma2/userbouquet.b.tv")}},
         "'userbouquet.a.tv', line 2: FROM BOUQUET names '/etc/enigma2/userbouquet.b.tv', which is outside"},
        {{{"bouquets.tv", from_bouquet("7", "userbouquet.a.tv")},
          {"userbouquet.a.tv", "#NAME A\r\n#SERVICE 1:0:1:283G:3FB:1:C00000:0:0:0:\r\n"}},
         "'userbouquet.a.tv', line 2: the service reference does not parse"},
        {{{"bouquets.tv", from_bouquet("7", "userbouquet.a.tv")},
          {"userbouquet.a.tv", "#NAME A\r\n#SERVICE 1:0:1:10000:3FB:1:C00000:0:0:0:\r\n"}},
         "'userbouquet.a.tv', line 2: the service reference holds an id beyond 16 bits"},
    };
    for (const Case& c : cases) {
        Read result = read(c.folder);
        EXPECT_FALSE(result.ok);
        // rfind at position 0 tests only whether the error starts with the ERROR header.
        EXPECT_EQ(result.error.rfind("ERROR:\r\n\r\n", 0), 0u) << result.error;
        // A substring is matched, so a message may go on past the part given, as in the second
        // case.
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    }
}

}  // namespace
}  // namespace quorvel
