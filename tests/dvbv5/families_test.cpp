// One transponder read from enigma2, zapit api 4 and dvbv5 ends as the same values of the model.
#include <gtest/gtest.h>

#include <string>

#include "dvbv5/dvbv5.h"
#include "dvbv5_fixture.h"
#include "enigma2/enigma2.h"
#include "zapit/zapit_reader.h"

namespace quorvel {
namespace {

// Any count other than one adds a failure naming the source text and returns a default
// Transponder, so the caller's field comparisons still run and report each field.
Transponder only_transponder(const ChannelModel& model, const std::string& source) {
    if (model.transponders.size() != 1) {
        ADD_FAILURE() << source << ": " << model.transponders.size() << " transponders";
        return {};
    }
    return model.transponders[0];
}

// Wraps one transponder in the smallest lamedb version 4 file: a transponders section holding the
// key and its tab-indented data, and an empty services section. In the keys used below, the second
// and third parts are hex, so 0441 gives 1089 and 0001 gives 1, matching TRANSPORT_ID and
// NETWORK_ID in the dvbv5 text.
Transponder from_lamedb(const std::string& key, const std::string& data) {
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;
    const std::string lamedb = "eDVB services /4/\ntransponders\n" + key + "\n\t" + data + "\n/\nend\nservices\nend\n";
    EXPECT_TRUE(read_lamedb(lamedb, "lamedb", {}, model, counts, error)) << error;
    return only_transponder(model, data);
}

// ts is only an opening TS tag; this adds one service and the closing </TS>, all inside one
// network element of the given kind at position 192.
Transponder from_api4(const std::string& network, const std::string& ts) {
    ChannelModel model;
    ZapitFile file;
    std::string error;
    const std::string services = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"4\">\n<" + network +
                                 " name=\"N\" position=\"192\">\n" + ts + "\n<S i=\"0001\" n=\"C\" t=\"1\"/>\n</TS>\n</" +
                                 network + ">\n</zapit>\n";
    EXPECT_TRUE(read_zapit_file(services, "services.xml", model, file, error)) << error;
    return only_transponder(model, ts);
}

// The entry carries a SERVICE_ID, so the reader makes a channel as well as its transponder.
Transponder from_dvbv5(const std::string& keys) {
    const dvbv5_test::Read result = dvbv5_test::read("[C]\n\tSERVICE_ID = 1\n" + keys);
    EXPECT_TRUE(result.ok) << result.error;
    return only_transponder(result.model, keys);
}

// One transponder spelled in each family; what labels every failure message.
struct Case {
    const char* what;
    std::string lamedb_key, lamedb_data;
    std::string api4_network, api4;
    std::string dvbv5;
};

TEST(Dvbv5Families, OneTransponderGivesOneSetOfValuesFromEveryFamily) {
    // Frequencies differ by family: zapit gives cable and terrestrial in kHz, while lamedb
    // terrestrial and dvbv5 cable and terrestrial use Hz. All must meet at the model's kHz, so for
    // DVB-T 474000000 and 474000 both read as 474000.
    const Case cases[] = {
        {"DVB-S QPSK 3/4",
         "00c00000:0441:0001", "s 11954000:27500000:0:3:192:2:0",
         "sat", "<TS id=\"0441\" on=\"0001\" frq=\"11954000\" inv=\"2\" sr=\"27500000\" fec=\"3\" pol=\"0\" mod=\"0\" sys=\"0\">",
         "\tNETWORK_ID = 1\n\tTRANSPORT_ID = 1089\n\tFREQUENCY = 11954000\n\tINVERSION = AUTO\n"
         "\tSYMBOL_RATE = 27500000\n\tINNER_FEC = 3/4\n\tPOLARIZATION = HORIZONTAL\n\tDELIVERY_SYSTEM = DVBS\n"},
        {"DVB-S2 8PSK 3/5, rolloff 0.25, pilot on, multistream 5 with gold PLS 8",
         "00c00000:0441:0001", "s 11493750:22000000:1:7:192:0:0:1:2:1:1:5:8:1",
         "sat", "<TS id=\"0441\" on=\"0001\" frq=\"11493750\" inv=\"0\" sr=\"22000000\" fec=\"10\" pol=\"1\" mod=\"9\" "
                "pli=\"5\" plc=\"8\" plm=\"1\" sys=\"1\">",
         "\tNETWORK_ID = 1\n\tTRANSPORT_ID = 1089\n\tFREQUENCY = 11493750\n\tINVERSION = OFF\n"
         "\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 3/5\n\tMODULATION = PSK/8\n\tPILOT = ON\n\tROLLOFF = 25\n"
         "\tPOLARIZATION = VERTICAL\n\tSTREAM_ID = 5\n\tPLS CODE = 8\n\tPLS MODE = 1\n\tDELIVERY_SYSTEM = DVBS2\n"},
        {"DVB-S2 32APSK 9/10, rolloff 0.20, pilot off, circular right",
         "00c00000:0441:0001", "s 12000000:30000000:3:9:192:1:0:1:5:2:0",
         "sat", "<TS id=\"0441\" on=\"0001\" frq=\"12000000\" inv=\"1\" sr=\"30000000\" fec=\"11\" pol=\"3\" mod=\"11\" sys=\"1\">",
         "\tNETWORK_ID = 1\n\tTRANSPORT_ID = 1089\n\tFREQUENCY = 12000000\n\tINVERSION = ON\n"
         "\tSYMBOL_RATE = 30000000\n\tINNER_FEC = 9/10\n\tMODULATION = APSK/32\n\tPILOT = OFF\n\tROLLOFF = 20\n"
         "\tPOLARIZATION = RIGHT\n\tDELIVERY_SYSTEM = DVBS2\n"},
        {"DVB-C QAM256, code rate auto",
         "ffff0000:0401:0085", "c 346000:6900000:2:5:0:0:0",
         "cable", "<TS id=\"0401\" on=\"0085\" frq=\"346000\" inv=\"2\" sr=\"6900000\" fec=\"9\" mod=\"5\" sys=\"2\">",
         "\tNETWORK_ID = 133\n\tTRANSPORT_ID = 1025\n\tFREQUENCY = 346000000\n\tMODULATION = QAM/256\n"
         "\tINVERSION = AUTO\n\tSYMBOL_RATE = 6900000\n\tINNER_FEC = AUTO\n\tDELIVERY_SYSTEM = DVBC/ANNEX_A\n"},
        {"DVB-T 8 MHz, 2/3 and LP auto, QAM64, 8K, 1/4, no hierarchy",
         "eeee0000:0202:2114", "t 474000000:0:1:5:2:1:3:0:2:0:0",
         "terrestrial", "<TS id=\"0202\" on=\"2114\" frq=\"474000\" inv=\"2\" bw=\"0\" hp=\"2\" lp=\"9\" con=\"3\" tm=\"1\" "
                        "gi=\"3\" hi=\"0\" sys=\"4\">",
         "\tNETWORK_ID = 8468\n\tTRANSPORT_ID = 514\n\tFREQUENCY = 474000000\n\tMODULATION = QAM/64\n"
         "\tBANDWIDTH_HZ = 8000000\n\tINVERSION = AUTO\n\tCODE_RATE_HP = 2/3\n\tCODE_RATE_LP = AUTO\n"
         "\tGUARD_INTERVAL = 1/4\n\tTRANSMISSION_MODE = 8K\n\tHIERARCHY = NONE\n\tDELIVERY_SYSTEM = DVBT\n"},
        {"DVB-T2 1.712 MHz, 3/4, QAM256, 32K, 19/256, PLP 1",
         "eeee0000:0301:2114", "t 482000000:5:2:5:4:6:7:4:2:0:1:1",
         "terrestrial", "<TS id=\"0301\" on=\"2114\" frq=\"482000\" inv=\"2\" bw=\"6\" hp=\"3\" lp=\"9\" con=\"5\" tm=\"6\" "
                        "gi=\"7\" hi=\"4\" pli=\"1\" sys=\"5\">",
         "\tNETWORK_ID = 8468\n\tTRANSPORT_ID = 769\n\tFREQUENCY = 482000000\n\tMODULATION = QAM/256\n"
         "\tBANDWIDTH_HZ = 1712000\n\tINVERSION = AUTO\n\tCODE_RATE_HP = 3/4\n\tCODE_RATE_LP = AUTO\n"
         "\tGUARD_INTERVAL = 19/256\n\tTRANSMISSION_MODE = 32K\n\tHIERARCHY = AUTO\n\tSTREAM_ID = 1\n"
         "\tDELIVERY_SYSTEM = DVBT2\n"},
    };
    // What every family holds of a transponder; rolloff and pilot are enigma2's and dvbv5's alone.
    const Field shared[] = {Field::transport_stream_id, Field::original_network_id, Field::frequency, Field::inversion,
                            Field::symbol_rate, Field::fec, Field::polarization, Field::modulation, Field::system,
                            Field::bandwidth, Field::code_rate_hp, Field::code_rate_lp, Field::transmission_mode,
                            Field::guard_interval, Field::hierarchy, Field::stream_id, Field::pls_code, Field::pls_mode};
    // Each case is read three times, once per family, and dvbv5's reading is the reference for
    // both of the others.
    for (const Case& c : cases) {
        const Transponder enigma2 = from_lamedb(c.lamedb_key, c.lamedb_data);
        const Transponder api4 = from_api4(c.api4_network, c.api4);
        const Transponder dvbv5 = from_dvbv5(c.dvbv5);
        for (Field field : shared) {
            // Fields unset in both readings are compared too, so a family that sets a value the
            // other leaves unset fails here.
            EXPECT_EQ(dvbv5.get(field), enigma2.get(field)) << c.what << ", field " << static_cast<int>(field);
            // zapit gives every transponder a code rate, a terrestrial one too, whose own are HP and LP.
            if (field == Field::fec && c.api4_network == "terrestrial") continue;
            // For the terrestrial cases, fec is compared with enigma2 only, because of the
            // continue just above.
            EXPECT_EQ(dvbv5.get(field), api4.get(field)) << c.what << ", field " << static_cast<int>(field);
        }
        // zapit has no place for these two fields, so they are checked against enigma2 alone.
        for (Field field : {Field::rolloff, Field::pilot})
            EXPECT_EQ(dvbv5.get(field), enigma2.get(field)) << c.what << ", field " << static_cast<int>(field);
    }
}

}  // namespace
}  // namespace quorvel
