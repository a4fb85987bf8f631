// Every convert button from the window, end to end: fields, boxes, status line, files on disk.
#include <QtTest>

#include <string>

#include "app/qt/dialogs.h"
#include "convert/messages.h"
#include "qt_test_support.h"
#include "support/temp_dir.h"

using namespace quorvel;
using namespace quorvel::qt;
using namespace quorvel::qt::testing;
using quorvel::testing::read_file;
using quorvel::testing::TempDir;
using quorvel::testing::write_file;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// The view overload reads each byte as one Latin-1 character, while the std::string overload above
// decodes UTF-8, so paths and built texts go through the first and byte-for-byte constants through
// this one.
QString q(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// One 64-byte channel-list record with the fields the conversion reads.
std::string dvb_record(int tsid, int sid, const std::string& name) {
    // Every byte the record does not set stays zero.
    std::string r(64, '\0');
    // The four-byte marker opens each record; invalidChannelListEntryIsReported overwrites it to
    // make one record invalid.
    r.replace(0, 4, "DVSO");
    // Writes a 16-bit value high byte first, e.g. 0x6d66 becomes 0x6d then 0x66.
    auto put16 = [&r](int at, int value) {
        r[at] = char(value >> 8);
        r[at + 1] = char(value & 0xff);
    };
    put16(4, sid);
    // These two values match the frequency and symbol_rate of the transponder in the XML texts
    // below.
    put16(8, 11836);
    put16(10, 27500);
    r[12] = 3;
    r[14] = 1;
    r[27] = 1;
    put16(30, tsid);
    // The name starts at byte 32 and is written without a terminator, relying on the zeros already
    // there.
    r.replace(32, name.size(), name);
    put16(62, 1);
    return r;
}

// Old services layout: four-digit service_type and channel_nr, no position or inversion, fec_inner
// 4. The line conversions expect this text exactly, in CRLF form, when converting services_new to
// the old layout.
const std::string services_old =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<zapit>\n"
    "<sat name=\"Example Sat\" diseqc=\"1\">\n"
    "<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" symbol_rate=\"27500\" fec_inner=\"4\" "
    "polarization=\"1\">\n"
    "<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"0001\" channel_nr=\"0\"/>\n"
    "</transponder>\n"
    "</sat>\n"
    "</zapit>\n";

// The same list in the new layout; the two texts differ only where the layouts differ, and each
// has 8 lines, the count the status line reports.
const std::string services_new =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<zapit>\n"
    "<sat name=\"Example Sat\" diseqc=\"1\" position=\"0\">\n"
    "<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" inversion=\"0\" symbol_rate=\"27500\" "
    "fec_inner=\"5\" polarization=\"1\">\n"
    "<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"01\"/>\n"
    "</transponder>\n"
    "</sat>\n"
    "</zapit>\n";

// Old bouquets carry no tsid; the second channel, 0bad, appears in neither services text, so an
// update can never fill its tsid.
const std::string bouquets_old =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<zapit>\n"
    "<Bouquet name=\"Favourites\">\n"
    "<channel serviceID=\"6d66\" name=\"Example TV\" onid=\"0001\"/>\n"
    "<channel serviceID=\"0bad\" name=\"Missing TV\" onid=\"0001\"/>\n"
    "</Bouquet>\n"
    "</zapit>\n";

const std::string bouquets_new_placeholders =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<zapit>\n"
    "<Bouquet name=\"Favourites\">\n"
    "<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\n"
    "<channel serviceID=\"0bad\" name=\"Missing TV\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\n"
    "</Bouquet>\n"
    "</zapit>\n";

std::string filled(std::string text) {
    text.replace(text.find("????"), 4, "0401");
    return text;
}

// Chooses input through the row's browse button, as a user would, and converts.
void browse_and_convert(ScriptedUi& ui, int convert_id, const std::string& input) {
    ui.choices = {q(input)};
    // The browse button sits three ids below its convert button, e.g. 1008 - 3 = 1005, and the
    // browse also proposes the output name that convert then uses.
    ui.click_main(convert_id - 3);
    ui.click_main(convert_id);
}

}  // namespace

class ConversionsTest : public QObject {
    Q_OBJECT

private slots:
    void eachButtonReadsItsOwnRow_data() {
        QTest::addColumn<int>("id");
        // Convert buttons are 5 ids apart; each row's input field is the button id minus 4 and its
        // output field the id minus 1.
        for (int id : {1008, 1013, 1018, 1023, 1028, 1033}) QTest::newRow(qPrintable(QString::number(id))) << id;
    }

    // Every other row is complete, so only a button that reads its own fields sees the gap.
    void eachButtonReadsItsOwnRow() {
        QFETCH(int, id);
        TempDir dir;
        ScriptedUi ui;
        // Fills every row's input and output, then clears only the tested row's output, so a
        // button reading a neighbouring row would find a complete row and report nothing.
        for (int other = 1008; other <= 1033; other += 5) {
            ui.set_main_text(other - 4, q(dir.path("in.xml")));
            ui.set_main_text(other - 1, q(dir.path("out.xml")));
        }
        ui.set_main_text(id - 1, "");
        // A status text set beforehand shows that a failed conversion clears the status line.
        ui.set_main_text(1035, "old status");
        ui.click_main(id);
        QCOMPARE(ui.boxes.size(), std::size_t(1));
        QCOMPARE(ui.boxes[0].text, q(messages::no_output));
        QVERIFY(ui.boxes[0].icon == MessageIcon::error);
        QCOMPARE(ui.boxes[0].owner, &ui.main_dialog());
        QCOMPARE(ui.main_text(1035), QString());
        // The wait cursor is set and restored even when the conversion stops at once with an
        // error.
        QCOMPARE(ui.cursor_log, std::vector<std::string>({"wait/hourglass", "arrow/normal"}));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(!quorvel::testing::file_exists(dir.path("out.xml")));
        QCOMPARE(ui.update_dialog_openings, 0);

        ui.boxes.clear();
        // With input and output both empty the box names the input, so the input is checked before
        // the output.
        ui.set_main_text(id - 4, "");
        ui.click_main(id);
        QCOMPARE(ui.boxes.size(), std::size_t(1));
        QCOMPARE(ui.boxes[0].text, q(messages::no_input));
    }

    void missingInputIsReported() {
        TempDir dir;
        ScriptedUi ui;
        // Fields 1004 and 1007 belong to the row of convert button 1008.
        ui.set_main_text(1004, q(dir.path("missing.dvb")));
        ui.set_main_text(1007, q(dir.path("out.xml")));
        ui.click_main(1008);
        QCOMPARE(ui.boxes.size(), std::size_t(1));
        QCOMPARE(ui.boxes[0].text, q(messages::input_not_opened));
        QCOMPARE(ui.main_text(1035), QString());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void channelListToBothLayouts_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("new layout") << 1008 << "_new";
        QTest::newRow("old layout") << 1013 << "_old";
    }

    void channelListToBothLayouts() {
        QFETCH(int, id);
        QFETCH(QString, suffix);
        TempDir dir;
        ScriptedUi ui;
        // Two records and a short tail, in reverse key order.
        write_file(dir.path("sat.dvb"), dvb_record(0x0010, 0x0002, "Beta") + dvb_record(0x0002, 0x0005, "Alpha TV") + "xy");
        browse_and_convert(ui, id, dir.path("sat.dvb"));
        // The expected output name is derived from the input by the browse, e.g. sat.dvb with
        // suffix _old gives sat_old.xml.
        const std::string output = dir.path(("sat" + suffix + ".xml").toStdString());
        QCOMPARE(ui.main_text(id - 1), q(output));
        QVERIFY2(ui.boxes.empty(), ui.boxes.empty() ? "" : qPrintable(ui.boxes[0].text));
        QCOMPARE(ui.main_text(1035), QString("2 channels written."));
        const std::string xml = read_file(output);
        QVERIFY(xml.rfind("<?xml", 0) == 0);
        // Written lists use CRLF line endings.
        QVERIFY(xml.find("\r\n") != std::string::npos);
        const auto alpha = xml.find("Alpha TV");
        // The search for Beta starts at the first channel element so that no earlier text in the
        // file is matched.
        const auto beta = xml.find("Beta\"", xml.find("<channel"));
        QVERIFY(alpha != std::string::npos && beta != std::string::npos);
        QVERIFY(alpha < beta);
        QCOMPARE(ui.update_dialog_openings, 0);
    }

    void invalidChannelListEntryIsReported() {
        TempDir dir;
        ScriptedUi ui;
        const std::string input = dir.path("bad.dvb");
        std::string bad = dvb_record(1, 1, "C");
        bad.replace(0, 4, "XXXX");
        write_file(input, dvb_record(1, 2, "A") + dvb_record(1, 3, "B") + bad);
        browse_and_convert(ui, 1008, input);
        QCOMPARE(ui.boxes.size(), std::size_t(1));
        // Entries are counted from 1, so the third record is reported as entry 3.
        QCOMPARE(ui.boxes[0].text, q("Error in channellist '" + input + "'.\nEntry 3 is invalid.\n"));
        QCOMPARE(ui.main_text(1035), QString());
    }

    void lineConversions_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("status");
        QTest::newRow("services old to new") << 1028 << q(services_old) << q(quorvel::testing::with_crlf(services_new)) << " (8) lines converted";
        QTest::newRow("services new to old") << 1033 << q(services_new) << q(quorvel::testing::with_crlf(services_old)) << " (8) lines converted";
        // The placeholder is filled first, since the conversion to the old layout drops the tsid
        // and the expected text has none.
        QTest::newRow("bouquets new to old") << 1023 << q(filled(bouquets_new_placeholders))
                                             << q(quorvel::testing::with_crlf(bouquets_old)) << " (7) lines converted";
    }

    void lineConversions() {
        QFETCH(int, id);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QString, status);
        TempDir dir;
        ScriptedUi ui;
        write_file(dir.path("list.xml"), input.toStdString());
        browse_and_convert(ui, id, dir.path("list.xml"));
        QVERIFY2(ui.boxes.empty(), ui.boxes.empty() ? "" : qPrintable(ui.boxes[0].text));
        QCOMPARE(ui.main_text(1035), status);
        const std::string output = ui.main_text(id - 1).toStdString();
        QCOMPARE(q(read_file(output)), expected);
        QCOMPARE(ui.update_dialog_openings, 0);
    }

    void bouquetsOldToNewThenCancel_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("close box") << "close box";
    }

    void bouquetsOldToNewThenCancel() {
        QFETCH(QString, how);
        TempDir dir;
        ScriptedUi ui;
        write_file(dir.path("bouquets.xml"), bouquets_old);
        write_file(dir.path("services.xml"), services_new);
        bool left_open = false;
        QString field_at_opening = "not opened";
        // The callback runs when the update dialog opens; it types a services path and then leaves
        // the dialog without pressing Update, so the output must keep its placeholders.
        when_update_dialog_opens(ui, [&](UpdateDialog& d) {
            field_at_opening = d.control_text(902);
            d.set_control_text(902, q(dir.path("services.xml")));
            // Control 2 is the dialog's cancel button.
            if (how == "cancel") click(d, 2);
            else if (how == "escape") QTest::keyClick(d.control(902), Qt::Key_Escape);
            else d.close();
        }, &left_open);
        browse_and_convert(ui, 1018, dir.path("bouquets.xml"));
        QCOMPARE(ui.update_dialog_openings, 1);
        QCOMPARE(field_at_opening, QString());
        QVERIFY(!left_open);
        QVERIFY(ui.boxes.empty());
        QCOMPARE(ui.main_text(1035), QString(" (7) lines converted"));
        QCOMPARE(q(read_file(dir.path("bouquets_new.xml"))), q(quorvel::testing::with_crlf(bouquets_new_placeholders)));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void bouquetsOldToNewThenUpdate_data() {
        QTest::addColumn<bool>("by_enter");
        QTest::newRow("Update button") << false;
        QTest::newRow("Enter") << true;
    }

    void bouquetsOldToNewThenUpdate() {
        QFETCH(bool, by_enter);
        TempDir dir;
        ScriptedUi ui;
        write_file(dir.path("bouquets.xml"), bouquets_old);
        write_file(dir.path("services.xml"), services_new);
        bool left_open = false;
        when_update_dialog_opens(ui, [&](UpdateDialog& d) {
            // Queued before the browse so that button 903 puts this path into field 902.
            ui.choices = {q(dir.path("services.xml"))};
            click(d, 903);
            if (by_enter) {
                // Return is sent to the focused field, so it must act as pressing Update.
                d.control(902)->setFocus();
                QTest::keyClick(d.control(902), Qt::Key_Return);
            }
            else click(d, 1);
        }, &left_open);
        browse_and_convert(ui, 1018, dir.path("bouquets.xml"));
        QCOMPARE(ui.update_dialog_openings, 1);
        QVERIFY(!left_open);
        QVERIFY(ui.update_dialog() == nullptr);
        // The one channel the services file lacks stays open and is counted in a box.
        QCOMPARE(q(read_file(dir.path("bouquets_new.xml"))), q(quorvel::testing::with_crlf(filled(bouquets_new_placeholders))));
        QCOMPARE(ui.boxes.size(), std::size_t(1));
        QVERIFY(ui.boxes[0].icon == MessageIcon::information);
        QCOMPARE(ui.boxes[0].owner, &ui.main_dialog());
        QVERIFY(ui.boxes[0].text.contains("1 count tsid's not found"));
        QCOMPARE(ui.main_text(1035), QString(" (7) lines converted"));
        // Field 1017 is the output field of row 1018, filled by the browse that preceded the
        // conversion.
        QCOMPARE(ui.main_text(1017), q(dir.path("bouquets_new.xml")));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void bouquetsOldToNewThenUpdateWithEmptyField() {
        TempDir dir;
        ScriptedUi ui;
        write_file(dir.path("bouquets.xml"), bouquets_old);
        bool left_open = false;
        // Pressing Update with field 902 still empty reports a missing input, and the file written
        // before the dialog opened stays unchanged.
        when_update_dialog_opens(ui, [&](UpdateDialog& d) { click(d, 1); }, &left_open);
        browse_and_convert(ui, 1018, dir.path("bouquets.xml"));
        QCOMPARE(ui.update_dialog_openings, 1);
        QVERIFY(!left_open);
        QCOMPARE(ui.boxes.size(), std::size_t(1));
        QCOMPARE(ui.boxes[0].text, q(messages::no_input));
        QCOMPARE(q(read_file(dir.path("bouquets_new.xml"))), q(quorvel::testing::with_crlf(bouquets_new_placeholders)));
    }
};

QTEST_MAIN(ConversionsTest)
#include "conversions_test.moc"
