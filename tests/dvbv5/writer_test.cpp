// The channel model as a dvbv5 channel file: dvbv5's own layout and key order, and a write read back keeping every value.
#include <gtest/gtest.h>

#include <string>

#include "dvbv5/dvbv5.h"
#include "dvbv5_fixture.h"

namespace quorvel {
namespace {

using dvbv5_test::dump;
using dvbv5_test::read;
using dvbv5_test::Read;
using dvbv5_test::write;

// A file as dvbv5 writes it: every system, a multistream with its PLS, a transponder
// without channels, a channel without a name. Read and written again, it is the same text.
const std::string written_file =
    "[Das Erste HD]\n"
    "\tSERVICE_ID = 10301\n\tNETWORK_ID = 1\n\tTRANSPORT_ID = 1019\n\tVIDEO_PID = 5101\n\tAUDIO_PID = 5102\n"
    "\tFREQUENCY = 11494000\n\tINVERSION = AUTO\n\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 2/3\n"
    "\tMODULATION = PSK/8\n\tPILOT = ON\n\tROLLOFF = 25\n\tPOLARIZATION = HORIZONTAL\n\tSTREAM_ID = 5\n"
    "\tPLS CODE = 8\n\tPLS MODE = 0\n\tDELIVERY_SYSTEM = DVBS2\n\n"
    "[NDR 90,3]\n"
    "\tSERVICE_ID = 10302\n\tNETWORK_ID = 1\n\tTRANSPORT_ID = 1019\n\tAUDIO_PID = 5201\n\tVCHANNEL = 7\n"
    "\tFREQUENCY = 11494000\n\tINVERSION = AUTO\n\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 2/3\n"
    "\tMODULATION = PSK/8\n\tPILOT = ON\n\tROLLOFF = 25\n\tPOLARIZATION = HORIZONTAL\n\tSTREAM_ID = 5\n"
    "\tPLS CODE = 8\n\tPLS MODE = 0\n\tDELIVERY_SYSTEM = DVBS2\n\n"
    "[CHANNEL]\n"
    "\tFREQUENCY = 12551500\n\tINVERSION = OFF\n\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 5/6\n"
    "\tPOLARIZATION = VERTICAL\n\tDELIVERY_SYSTEM = DVBS\n\n"
    "[CHANNEL]\n"
    "\tSERVICE_ID = 61\n\tFREQUENCY = 12187500\n\tINVERSION = AUTO\n\tSYMBOL_RATE = 27500000\n"
    "\tINNER_FEC = 3/4\n\tPOLARIZATION = RIGHT\n\tDELIVERY_SYSTEM = DVBS\n\n"
    "[ZDF]\n"
    "\tSERVICE_ID = 514\n\tNETWORK_ID = 8468\n\tTRANSPORT_ID = 514\n\tVIDEO_PID = 545\n\tAUDIO_PID = 546\n"
    "\tFREQUENCY = 474000000\n\tMODULATION = QAM/64\n\tBANDWIDTH_HZ = 8000000\n\tINVERSION = AUTO\n"
    "\tCODE_RATE_HP = 2/3\n\tCODE_RATE_LP = NONE\n\tGUARD_INTERVAL = 1/4\n\tTRANSMISSION_MODE = 8K\n"
    "\tHIERARCHY = NONE\n\tDELIVERY_SYSTEM = DVBT\n\n"
    "[Das Erste HD]\n"
    "\tSERVICE_ID = 10301\n\tNETWORK_ID = 8468\n\tTRANSPORT_ID = 769\n\tVIDEO_PID = 6110\n\tAUDIO_PID = 6120\n"
    "\tFREQUENCY = 482000000\n\tMODULATION = QAM/256\n\tBANDWIDTH_HZ = 1712000\n\tINVERSION = AUTO\n"
    "\tCODE_RATE_HP = 2/3\n\tCODE_RATE_LP = AUTO\n\tGUARD_INTERVAL = 19/256\n\tTRANSMISSION_MODE = 32K\n"
    "\tHIERARCHY = AUTO\n\tSTREAM_ID = 1\n\tDELIVERY_SYSTEM = DVBT2\n\n"
    "[Kabel 1]\n"
    "\tSERVICE_ID = 28106\n\tVIDEO_PID = 101\n\tAUDIO_PID = 102\n"
    "\tFREQUENCY = 346000000\n\tMODULATION = QAM/256\n\tINVERSION = AUTO\n\tSYMBOL_RATE = 6900000\n"
    "\tINNER_FEC = NONE\n\tDELIVERY_SYSTEM = DVBC/ANNEX_A\n\n";

// Byte-for-byte equality checks key order, the blank line after each entry, and [CHANNEL] for an
// unnamed channel or a transponder-only entry.
TEST(Dvbv5Write, AFileIsWrittenAsDvbv5WritesIt) {
    const Read first = read(written_file);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(write(first.model), written_file);
}

// The dumps, not the text, are compared, so every model value, including unset ones, must survive
// one write and one read.
TEST(Dvbv5Write, WrittenAndReadBackEveryValueIsKept) {
    const Read first = read(written_file);
    ASSERT_TRUE(first.ok) << first.error;
    const Read back = read(write(first.model));
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(dump(back.model), dump(first.model));
}

// Every value of every table, written by the model's number and read back to it.
TEST(Dvbv5Write, EveryNamedValueGoesBothWays) {
    // Only tables of named values are tried. When a key has more than one rule, dvbv5_written_rule
    // picks the one used for writing and the other spellings are skipped, since the writer never
    // emits them.
    for (const Dvbv5KeyRule& rule : dvbv5_key_rules) {
        if (rule.format != Dvbv5Format::named || &dvbv5_written_rule(rule.key) != &rule) continue;
        // Satellite-only keys are tried on DVB-S2 and the rest on DVB-T2, the system of each kind
        // that allows the most values; rolloff, for one, is dropped under DVB-S.
        const bool sat = rule.key == Dvbv5Key::inner_fec || rule.key == Dvbv5Key::pilot ||
                         rule.key == Dvbv5Key::rolloff || rule.key == Dvbv5Key::polarization ||
                         rule.key == Dvbv5Key::pls_mode;
        for (const Dvbv5Name& row : rule.names) {
            ChannelModel model;
            Network network;
            network.kind = sat ? NetworkKind::sat : NetworkKind::terrestrial;
            network.transponder_count = 1;
            model.networks.push_back(network);
            Transponder ts;
            // The model holds kHz, so the terrestrial 474000 is written as 474000000 and read back
            // to 474000.
            ts.set(Field::frequency, sat ? 11494000 : 474000);
            ts.set(Field::system, sat ? system_dvb_s2 : system_dvb_t2);
            ts.set(rule.field, row.model);
            // One service makes the entry a channel rather than a transponder-only entry.
            ts.service_count = 1;
            model.transponders.push_back(ts);
            Service svc;
            svc.service_id = 1;
            model.services.push_back(svc);

            const std::string bytes = write(model);
            const std::string line = std::string(rule.name) + " = ";
            // The key must appear in the text, so a value that is dropped on write and then reads
            // back unset cannot pass by chance.
            EXPECT_NE(bytes.find(line), std::string::npos) << rule.name << " " << row.name << "\n" << bytes;
            const Read back = read(bytes);
            ASSERT_TRUE(back.ok) << back.error;
            ASSERT_EQ(back.model.transponders.size(), 1u);
            EXPECT_EQ(back.model.transponders[0].get(rule.field), row.model) << rule.name << " " << row.name;
        }
    }
}

// What the description tells the route the file holds of systems and bandwidths is what a
// written file gives back; DVB-S2X, which it folds, comes back as DVB-S2.
TEST(Dvbv5Write, EverySystemAndBandwidthTheFamilyHoldsComesBack) {
    // A model with no services, so it is written as a [CHANNEL] transponder entry. If the read
    // gives other than one transponder, no_value is returned, and any held value then fails the
    // comparison.
    const auto written_and_read = [](NetworkKind kind, Field field, std::uint32_t value) {
        ChannelModel model;
        Network network;
        network.kind = kind;
        network.transponder_count = 1;
        model.networks.push_back(network);
        Transponder ts;
        ts.set(Field::frequency, kind == NetworkKind::sat ? 11494000 : 474000);
        ts.set(field, value);
        model.transponders.push_back(ts);
        const Read back = read(write(model));
        EXPECT_TRUE(back.ok) << back.error;
        return back.model.transponders.size() == 1 ? back.model.transponders[0].get(field) : no_value;
    };
    int systems = 0;
    // Model numbers 0 to 63 are probed, and only those that dvbv5_holds claims are written.
    for (std::uint32_t value = 0; value < 64; ++value) {
        if (dvbv5_holds.holds_value(Field::bandwidth, value)) {
            EXPECT_EQ(written_and_read(NetworkKind::terrestrial, Field::bandwidth, value), value) << value;
        }
        if (!dvbv5_holds.holds_value(Field::system, value)) continue;
        ++systems;
        // Each system is written under the network kind dvbv5_systems gives it, so a satellite
        // system gets a satellite frequency.
        for (const Dvbv5System& row : dvbv5_systems)
            if (row.model == value) {
                EXPECT_EQ(written_and_read(row.kind, Field::system, value), value) << row.name;
                break;
            }
    }
    // Eleven system numbers below 64 are held.
    EXPECT_EQ(systems, 11);  // DVB-S, -S2, -C, -T, -T2, DTMB, DSS, Turbo, ISDB-S, -C, -T
    // Model system 12 is not among the held ones, yet it is written and read back as DVB-S2.
    EXPECT_EQ(written_and_read(NetworkKind::sat, Field::system, 12), system_dvb_s2);
    EXPECT_FALSE(dvbv5_holds.holds(Field::provider));
    EXPECT_FALSE(dvbv5_holds.holds(Field::position));
}

TEST(Dvbv5Write, ValuesTheFileCannotSayAreNotWritten) {
    // A bandwidth of no width dvbv5 names, a code rate past the drivers' list, a system of
    // the model's that dvbv5 has no name for (zapit's 3) and a DVB-S2X transponder.
    ChannelModel model;
    Network terrestrial;
    terrestrial.kind = NetworkKind::terrestrial;
    terrestrial.transponder_count = 1;
    model.networks.push_back(terrestrial);
    Network sat;
    sat.kind = NetworkKind::sat;
    // The satellite network's two transponders are indices 1 and 2.
    sat.first_transponder = 1;
    sat.transponder_count = 2;
    model.networks.push_back(sat);
    Transponder t;
    t.set(Field::frequency, 474000);
    t.set(Field::bandwidth, 9);
    t.set(Field::code_rate_hp, 40);
    model.transponders.push_back(t);
    Transponder odd;
    odd.set(Field::frequency, 11494000);
    odd.set(Field::system, 3);
    model.transponders.push_back(odd);
    Transponder s2x;
    s2x.set(Field::frequency, 11538000);
    s2x.set(Field::system, 12);
    s2x.set(Field::modulation, 19);
    model.transponders.push_back(s2x);
    // The terrestrial entry keeps its frequency and system and loses bandwidth 9 and code rate 40.
    // The transponder with system 3 is not written at all. System 12 is written as DVBS2 with
    // APSK/64.
    EXPECT_EQ(write(model),
              "[CHANNEL]\n\tFREQUENCY = 474000000\n\tDELIVERY_SYSTEM = DVBT\n\n"
              "[CHANNEL]\n\tFREQUENCY = 11538000\n\tMODULATION = APSK/64\n\tDELIVERY_SYSTEM = DVBS2\n\n");
}

// The network's kind is left as constructed, and the expected text, with 11494000 unscaled, shows
// it is written as a satellite.
TEST(Dvbv5Write, ASatelliteWithoutSystemIsDvbS2ByAModulationDvbSCannotHave) {
    ChannelModel model;
    Network sat;
    sat.transponder_count = 2;
    model.networks.push_back(sat);
    Transponder qpsk;
    qpsk.set(Field::frequency, 11494000);
    qpsk.set(Field::modulation, 0);
    model.transponders.push_back(qpsk);
    // The copy differs only in modulation 9, which the reader test gives as PSK/8 under DVB-S2.
    Transponder psk8 = qpsk;
    psk8.set(Field::modulation, 9);
    model.transponders.push_back(psk8);
    const std::string bytes = write(model);
    EXPECT_NE(bytes.find("\tFREQUENCY = 11494000\n\tDELIVERY_SYSTEM = DVBS\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\tMODULATION = PSK/8\n\tDELIVERY_SYSTEM = DVBS2\n"), std::string::npos) << bytes;
}

// A sink that takes so many blocks, then refuses.
class RefusingSink : public ByteSink {
public:
    explicit RefusingSink(int blocks) : blocks_(blocks) {}
    // Post-decrement: a sink built with 0 refuses its first block, and one built with 1 takes one
    // block and refuses the next.
    bool write(std::string_view) override { return blocks_-- > 0; }

private:
    // Blocks still to be accepted; it goes below zero after the first refusal.
    int blocks_;
};

// 20000 named channels make the output long enough that the writer hands the sink more than one
// block. The sink built with 1 then shows that a refusal after the first block still makes
// write_dvbv5 return false.
TEST(Dvbv5Write, ALargeListGoesInBlocksAndARefusedBlockStopsTheWriting) {
    ChannelModel model;
    Network sat;
    sat.transponder_count = 1;
    model.networks.push_back(sat);
    Transponder ts;
    ts.set(Field::frequency, 11494000);
    ts.set(Field::system, system_dvb_s);
    ts.set(Field::modulation, 0);
    ts.service_count = 20000;
    model.transponders.push_back(ts);
    for (std::uint32_t i = 0; i < ts.service_count; ++i) {
        Service svc;
        svc.service_id = i + 1;
        // Names go into the model's name store, and the service keeps only what store returns.
        svc.name = model.store("Channel " + std::to_string(i));
        model.services.push_back(svc);
    }
    std::string bytes;
    StringSink sink(bytes);
    ASSERT_TRUE(write_dvbv5(model, sink));
    const Read back = read(bytes);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(dump(back.model), dump(model));

    RefusingSink first(0), later(1);
    EXPECT_FALSE(write_dvbv5(model, first));
    EXPECT_FALSE(write_dvbv5(model, later));
}

}  // namespace
}  // namespace quorvel
