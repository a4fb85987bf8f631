// The main dialog and the update dialog as the user meets them: controls, keys, browse, logo.
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

#include "app/qt/dialogs.h"
#include "convert/messages.h"
#include "qt_test_support.h"

using namespace quorvel;
using namespace quorvel::qt;
using namespace quorvel::qt::testing;

namespace {

// Dialog 1000 in creation order.
std::vector<Expected> expected_main_controls() {
    // Each group box holds two rows, and each row is a source edit with its browse button, "to", a
    // target label, a target edit and a second icon button. The pixel values equal the units in
    // the trailing comments times 1.5, with halves rounded up: 3 gives 5 and 43 gives 65.
    const char* groups[] = {"DVB", "bouquets.xml", "services.xml"};
    const char* left[] = {"DVB", "DVB", "OLD", "NEW", "OLD", "NEW"};
    const char* target[] = {"XML new", "XML old", "XML new", "XML old", "XML new", "XML old"};
    const int group_tops[] = {5, 72, 140};                // units 3, 48, 93
    const int field_tops[] = {20, 42, 87, 110, 155, 177};  // units 13, 28, 58, 73, 103, 118
    const int label_tops[] = {23, 45, 90, 113, 158, 180};  // two units lower
    std::vector<Expected> all;
    // The three group boxes all carry id 1001, and the row labels reuse 1002 and 1003. Only a
    // row's edits, its buttons and its target label get ids of their own.
    for (int g = 0; g < 3; ++g) {
        all.push_back({1001, Kind::group, 3, group_tops[g], 570, 65, groups[g]});  // 2, y, 380, 43
        for (int k = 2 * g; k < 2 * g + 2; ++k) {
            const int y = field_tops[k], label_y = label_tops[k];
            // Each row takes five consecutive ids. For k = 2 these are 1014 (source edit), 1015
            // (browse), 1016 (target label), 1017 (target edit) and 1018.
            const int base = 1004 + 5 * k;
            all.push_back({1002, Kind::label, 11, label_y, 23, 12, left[k]});      // 7, 15 x 8
            all.push_back({base, Kind::edit, 41, y, 195, 18, ""});                 // 27, 130 x 12
            all.push_back({base + 1, Kind::icon_button, 243, y, 23, 18, ""});      // 162, 15 x 12
            all.push_back({1003, Kind::label, 273, label_y, 15, 12, "to"});        // 182, 10 x 8
            all.push_back({base + 2, Kind::label, 288, label_y, 53, 12, target[k]});  // 192, 35 x 8
            all.push_back({base + 3, Kind::edit, 341, y, 195, 18, ""});            // 227, 130 x 12
            all.push_back({base + 4, Kind::icon_button, 543, y, 23, 18, ""});      // 362, 15 x 12
        }
    }
    // The sunken status line, id 1035, sits below the third group box. Its top is 213, and 213 +
    // 15 = 228 lies inside the 233-pixel-high dialog.
    all.push_back({1035, Kind::sunken, 3, 213, 338, 15, ""});  // 2, 142, 225 x 10
    return all;
}

// The update dialog's ids in creation order. 1 is the default Update button and 2 is Cancel. The
// same 1.5 scaling applies: 5 units become 8 pixels and 85 units become 128.
const std::vector<Expected> expected_update_controls = {
    {901, Kind::label, 8, 8, 128, 12, "services.xml-file"},  // 5, 5, 85 x 8
    {902, Kind::edit, 143, 5, 195, 18, ""},                  // 95, 3, 130 x 12
    {903, Kind::icon_button, 345, 5, 23, 18, ""},            // 230, 3, 15 x 12
    {1, Kind::default_button, 210, 38, 75, 21, "Update"},    // 140, 25, 50 x 14
    {2, Kind::button, 293, 38, 75, 21, "Cancel"},            // 195, 25, 50 x 14
};

}  // namespace

class MainDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Checks the requested family, the screen's logical dpi and the pixel size, then the family
    // the font database resolved to.
    void dialogFontIsArialAtEightPoints() {
        ScriptedUi ui;
        const QFont font = ui.main_dialog().font();
        QCOMPARE(font.family(), QString("Arial"));
        // Every expected pixel size in this file assumes 96 logical dpi, so this check fails first
        // if the test screen differs.
        QCOMPARE(qRound(ui.main_dialog().screen()->logicalDotsPerInchY()), 96);
        QCOMPARE(font.pixelSize(), expected_font_pixels);  // 8 * 96 / 72 = 10.67
        // fonts-liberation stands in for Arial with the same metrics.
        const QString actual = QFontInfo(font).family();
        QVERIFY2(actual == "Arial" || actual == "Liberation Sans", qPrintable(actual));
    }

    void mainDialogControls() {
        ScriptedUi ui;
        check_controls(ui.main_dialog(), expected_main_controls());
    }

    void mainDialogWindow() {
        ScriptedUi ui;
        MainDialog& d = ui.main_dialog();
        QCOMPARE(d.windowTitle(), QString("Quorvel 1.3"));
        // Equal minimum and maximum sizes make the window fixed-size. 385 x 155 units times 1.5,
        // with halves rounded up, gives 578 x 233.
        const QSize size(578, 233);  // 385 x 155 units
        QCOMPARE(d.minimumSize(), size);
        QCOMPARE(d.maximumSize(), size);
        const Qt::WindowFlags flags = d.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(d.isWindow());
        QVERIFY(!d.windowIcon().pixmap(16, 16).isNull());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect screen = d.screen()->availableGeometry();
        // Centred as a whole window, frame included.
        const QPoint off = d.frameGeometry().center() - screen.center();
        // One pixel of slack allows for the rounding when the difference in width or height is
        // odd.
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1, qPrintable(QString("%1,%2").arg(off.x()).arg(off.y())));
        // Activation arrives as an event; on a busy machine it can come after the exposure.
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        // On opening, focus lands on the first source edit, 1004.
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("1004"));
    }

    void updateDialogControls() {
        ScriptedUi ui;
        bool left_open = false;
        bool checked = false;
        // checked proves that the callback ran at all. left_open is handed to the helper and must
        // come back false once Cancel (id 2) has been clicked inside the callback.
        when_update_dialog_opens(ui, [&](UpdateDialog& d) {
            check_controls(d, expected_update_controls);
            QCOMPARE(d.windowTitle(), QString("tsid - update for bouquet"));
            // 250 x 45 units times 1.5 gives 375 x 67.5, rounded up to 68.
            QCOMPARE(d.size(), QSize(375, 68));  // 250 x 45 units
            QCOMPARE(d.minimumSize(), d.maximumSize());
            QVERIFY(d.isModal());
            QCOMPARE(d.parentWidget(), &ui.main_dialog());
            QVERIFY(!(d.windowFlags() & Qt::WindowMaximizeButtonHint));
            QVERIFY(d.windowFlags() & Qt::WindowMinimizeButtonHint);
            QTRY_VERIFY(QApplication::focusWidget() != nullptr);
            // The services.xml field, 902, holds focus when the dialog opens.
            QCOMPARE(QApplication::focusWidget()->objectName(), QString("902"));
            checked = true;
            click(d, 2);
        }, &left_open);
        ui.run_update_dialog();
        QVERIFY(checked);
        QVERIFY(!left_open);
    }

    void openFileDialogIsConfigured() {
        ScriptedUi ui;
        auto dialog = make_open_file_dialog(&ui.main_dialog());
        QCOMPARE(dialog->windowTitle(), QString("Quorvel"));
        QCOMPARE(dialog->nameFilters(), QStringList({"All files (*.*)", "dvb files (*.dvb)", "bin files (*.bin)",
                                                     "xml files (*.xml)"}));
        QCOMPARE(dialog->selectedNameFilter(), QString("All files (*.*)"));
        // Without CaseSensitive, a pattern such as *.dvb also lists upper-case names like SAT.DVB.
        QVERIFY(!(dialog->filter() & QDir::CaseSensitive));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog->parentWidget(), &ui.main_dialog());
    }

    void fileDialogGivesTheChosenFileOrNothing() {
        ScriptedUi ui;
        // The file must really exist, because the dialog is set to ExistingFile and would not
        // accept a missing path.
        QTemporaryDir dir;
        const QString path = dir.filePath("SAT.DVB");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The first pass accepts with the file selected and expects its path back. The second pass
        // rejects and expects an empty optional.
        for (bool accept : {true, false}) {
            // A zero timer fires only once the event loop inside choose_file's modal dialog is
            // running, so the lambda finds that dialog as the active modal widget.
            QTimer::singleShot(0, &ui.main_dialog(), [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                if (!accept) return dialog->reject();
                dialog->selectFile(path);
                static_cast<QDialog*>(dialog)->accept();
            });
            // A watchdog: a modal left open after three seconds is closed, so that a failed script
            // ends the test instead of hanging it.
            QTimer::singleShot(3000, &ui.main_dialog(), [] {
                if (QWidget* stuck = QApplication::activeModalWidget()) stuck->close();
            });
            const std::optional<QString> chosen = choose_file(&ui.main_dialog());
            if (accept) QCOMPARE(chosen, std::optional<QString>(path));
            else QVERIFY(!chosen);
        }
    }

    void messageBoxes() {
        ScriptedUi ui;
        struct Case {
            MessageIcon icon;
            QMessageBox::Icon shown;
        };
        for (const Case& c : {Case{MessageIcon::error, QMessageBox::Critical},
                              Case{MessageIcon::information, QMessageBox::Information}}) {
            auto box = make_message_box(&ui.main_dialog(), "ERROR:\r\n\r\nNo Input-file specified !", c.icon);
            QCOMPARE(box->windowTitle(), QString("Quorvel"));
            QCOMPARE(box->icon(), c.shown);
            QCOMPARE(box->text(), QString("ERROR:\n\nNo Input-file specified !"));
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(box->parentWidget(), &ui.main_dialog());
        }
    }

    void browseFillsOnlyItsRow_data() {
        QTest::addColumn<int>("browse");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("proposed");
        // Each row gives a browse id, the path the chooser returns, and the target name expected
        // in that row's second edit. Rows with "XML new" in their target label get _new and the
        // others get _old. The dotted directory names (1010, 1020) check that the suffix goes into
        // the file name, and 1020 has no extension at all.
        QTest::newRow("1005") << 1005 << R"(D:\lists\sat.dvb)" << R"(D:\lists\sat_new.xml)";
        QTest::newRow("1010") << 1010 << R"(D:\a.dvb\b.dvb)" << R"(D:\a.dvb\b_old.xml)";
        QTest::newRow("1015") << 1015 << R"(D:\box\bouquets.xml)" << R"(D:\box\bouquets_new.xml)";
        QTest::newRow("1020") << 1020 << R"(D:\my.dir\channels)" << R"(D:\my.dir\channels_old)";
        QTest::newRow("1025") << 1025 << R"(D:\lists\SAT.DVB)" << R"(D:\lists\SAT_new.xml)";
        QTest::newRow("1030") << 1030 << "/home/u/services.xml" << "/home/u/services_old.xml";
    }

    void browseFillsOnlyItsRow() {
        QFETCH(int, browse);
        QFETCH(QString, chosen);
        QFETCH(QString, proposed);
        ScriptedUi ui;
        // The loop visits source edits 1004, 1009, …, 1029 and their targets three ids on. Each
        // gets distinct text, so an overwrite of the wrong row would show.
        for (int id = 1004; id <= 1032; id += 5) {
            ui.set_main_text(id, "typed " + QString::number(id));
            ui.set_main_text(id + 3, "typed " + QString::number(id + 3));
        }
        // The test expects one chooser opening per browse click, answered in order from choices. A
        // nullopt entry acts as a cancelled chooser.
        ui.choices = {chosen};
        ui.click_main(browse);
        QCOMPARE(ui.chooser_owners, std::vector<QWidget*>{&ui.main_dialog()});
        for (int id = 1004; id <= 1032; id += 5) {
            // A browse button's source edit has the id one below it, so only that row should
            // change.
            const bool mine = id == browse - 1;
            QCOMPARE(ui.main_text(id), mine ? chosen : "typed " + QString::number(id));
            QCOMPARE(ui.main_text(id + 3), mine ? proposed : "typed " + QString::number(id + 3));
        }
        // A browse opens no message box and leaves the status line empty.
        QVERIFY(ui.boxes.empty());
        QCOMPARE(ui.main_text(1035), QString());
    }

    void secondBrowseOverwritesAndCancelKeepsTypedText() {
        ScriptedUi ui;
        // Two browses are answered with paths and the third is cancelled. The second path replaces
        // the first in both edits.
        ui.choices = {QString("/x/first.dvb"), QString("/y/second.bin"), std::nullopt};
        ui.click_main(1005);
        ui.click_main(1005);
        QCOMPARE(ui.main_text(1004), QString("/y/second.bin"));
        QCOMPARE(ui.main_text(1007), QString("/y/second_new.bin"));
        // Hand-typed target text must survive a cancelled browse, as must the source path.
        ui.set_main_text(1007, "my own name");
        ui.click_main(1005);
        // The cancelled third browse still counts as a chooser opening.
        QCOMPARE(ui.chooser_owners.size(), std::size_t(3));
        QCOMPARE(ui.main_text(1004), QString("/y/second.bin"));
        QCOMPARE(ui.main_text(1007), QString("my own name"));
    }

    void updateDialogBrowseFillsOnlyItsField() {
        ScriptedUi ui;
        ui.set_main_text(1014, "/in/bouquets.xml");
        ui.set_main_text(1017, "/in/bouquets_new.xml");
        // The first browse in the update dialog returns a path and the second is cancelled, which
        // must leave 902 unchanged.
        ui.choices = {QString("/in/services.xml"), std::nullopt};
        QString after_browse, after_cancelled_browse;
        when_update_dialog_opens(ui, [&](UpdateDialog& d) {
            click(d, 903);
            after_browse = d.control_text(902);
            click(d, 903);
            after_cancelled_browse = d.control_text(902);
            click(d, 2);
        });
        ui.run_update_dialog();
        QCOMPARE(after_browse, QString("/in/services.xml"));
        QCOMPARE(after_cancelled_browse, QString("/in/services.xml"));
        QCOMPARE(ui.chooser_owners.size(), std::size_t(2));
        // The update dialog's chooser is not parented to the main dialog.
        QVERIFY(ui.chooser_owners[0] != &ui.main_dialog());
        // Browsing in the update dialog must not touch the bouquets fields or the status line on
        // the main dialog.
        QCOMPARE(ui.main_text(1014), QString("/in/bouquets.xml"));
        QCOMPARE(ui.main_text(1017), QString("/in/bouquets_new.xml"));
        QCOMPARE(ui.main_text(1035), QString());
    }

    void enterInAFieldDoesNothingButPressesAFocusedButton() {
        ScriptedUi ui;
        MainDialog& d = ui.main_dialog();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Both Return and Enter are sent to a source edit, a target edit and the last target edit.
        // The checks after the loop expect no chooser, no box, no cursor change, and a dialog
        // still visible.
        for (int field : {1004, 1007, 1032}) {
            d.control(field)->setFocus();
            QTest::keyClick(d.control(field), Qt::Key_Return);
            QTest::keyClick(d.control(field), Qt::Key_Enter);
        }
        QVERIFY(d.isVisible());
        QVERIFY(ui.chooser_owners.empty());
        QVERIFY(ui.boxes.empty());
        QVERIFY(ui.cursor_log.empty());

        // Return on a focused browse button, by contrast, does press it and opens one chooser.
        d.control(1010)->setFocus();
        QTest::keyClick(d.control(1010), Qt::Key_Return);
        QCOMPARE(ui.chooser_owners.size(), std::size_t(1));
    }

    void escapeAndTheCloseBoxEndTheProgramWithOne_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("escape") << true;
        QTest::newRow("close box") << false;
    }

    void escapeAndTheCloseBoxEndTheProgramWithOne() {
        QFETCH(bool, escape);
        ScriptedUi ui;
        // Escape goes to the focused widget, or to the dialog itself if nothing has focus.
        QTimer::singleShot(0, &ui.main_dialog(), [&] {
            MainDialog& d = ui.main_dialog();
            if (escape) QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
            else d.close();
        });
        // A watchdog: if the dialog is still running after three seconds, it ends with 99, so
        // run() returns 99 instead of 1 and the comparison fails without hanging.
        QTimer::singleShot(3000, &ui.main_dialog(), [&] { ui.main_dialog().done(99); });
        QCOMPARE(ui.run(), 1);
        QVERIFY(!ui.main_dialog().isVisible());
        // run() reports 1, while the dialog's own result stays 0.
        QCOMPARE(ui.main_dialog().result(), 0);
    }

    void updateDialogClosesWithoutUpdating_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("close box") << "close box";
    }

    void updateDialogClosesWithoutUpdating() {
        QFETCH(QString, how);
        ScriptedUi ui;
        // Status text is preset so the test can see that closing the update dialog leaves it
        // alone.
        ui.set_main_text(1035, " (3) lines converted");
        bool left_open = false;
        when_update_dialog_opens(ui, [&](UpdateDialog& d) {
            // A path that cannot exist would produce an error box if an update ran, so an empty
            // box list shows that none ran.
            d.set_control_text(902, "/does/not/exist/services.xml");
            if (how == "cancel") click(d, 2);
            else if (how == "escape") QTest::keyClick(d.control(902), Qt::Key_Escape);
            else d.close();
        }, &left_open);
        ui.run_update_dialog();
        QVERIFY(!left_open);
        // After closing, the ui holds no update dialog.
        QVERIFY(ui.update_dialog() == nullptr);
        // Nothing ran: no box about the missing file, and the status line kept its text.
        QVERIFY(ui.boxes.empty());
        QCOMPARE(ui.main_text(1035), QString(" (3) lines converted"));
    }

    void updateWithAnEmptyFieldReportsAndCloses_data() {
        QTest::addColumn<bool>("by_enter");
        QTest::newRow("Update button") << false;
        QTest::newRow("Enter in the field") << true;
    }

    void updateWithAnEmptyFieldReportsAndCloses() {
        QFETCH(bool, by_enter);
        ScriptedUi ui;
        bool left_open = false;
        when_update_dialog_opens(ui, [&](UpdateDialog& d) {
            // Return in the empty field goes through the same path as clicking Update (id 1).
            if (by_enter) QTest::keyClick(d.control(902), Qt::Key_Return);
            else click(d, 1);
        }, &left_open);
        ui.run_update_dialog();
        QVERIFY(!left_open);
        QCOMPARE(ui.boxes.size(), std::size_t(1));
        // The single box carries the no_input message text, decoded byte for byte as Latin-1, with
        // an error icon and the main dialog as owner.
        QCOMPARE(ui.boxes[0].text, QString::fromLatin1(messages::no_input.data(), messages::no_input.size()));
        QVERIFY(ui.boxes[0].icon == MessageIcon::error);
        QCOMPARE(ui.boxes[0].owner, &ui.main_dialog());
    }

    void updateDialogFieldIsEmptyAtEveryOpening() {
        ScriptedUi ui;
        QStringList seen;
        // The first opening leaves text in 902 and cancels, yet the second opening must still show
        // an empty field.
        for (int i = 0; i < 2; ++i) {
            when_update_dialog_opens(ui, [&](UpdateDialog& d) {
                seen << d.control_text(902);
                d.set_control_text(902, "/left/over.xml");
                click(d, 2);
            });
            ui.run_update_dialog();
        }
        QCOMPARE(seen, QStringList({"", ""}));
    }

    void waitCursorFollowsTheCore() {
        ScriptedUi ui;
        // Each call is logged even when it repeats the current shape. After the return to arrow,
        // no override cursor is left on the application.
        ui.set_cursor(CursorShape::wait);
        ui.set_cursor(CursorShape::wait);
        ui.set_cursor(CursorShape::arrow);
        ui.set_cursor(CursorShape::arrow);
        QCOMPARE(ui.cursor_log, std::vector<std::string>({"wait/hourglass", "wait/hourglass", "arrow/normal",
                                                          "arrow/normal"}));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void imagesHaveTheirSizesAndDepth() {
        struct Image {
            const char* path;
            QSize size;
        };
        for (const Image& image : {Image{":/quorvel/app242.ico", {16, 16}}, Image{":/quorvel/browse243.ico", {16, 16}},
                                   Image{":/quorvel/convert244.ico", {16, 16}},
                                   Image{":/quorvel/logo111.bmp", {139, 35}}}) {
            QFile file(image.path);
            QVERIFY2(file.open(QIODevice::ReadOnly), image.path);
            const QByteArray bytes = file.readAll();
            // Bits per pixel: in the icon directory entry, or in the bitmap header.
            const bool icon = QString(image.path).endsWith(".ico");
            // In an .ico the bit count sits at byte 12, which is the 6-byte header plus offset 6
            // within the first directory entry. In a .bmp it sits at byte 28, which is the 14-byte
            // file header plus offset 14 in the info header.
            const int bpp = icon ? quint8(bytes[12]) : quint8(bytes[28]);
            QCOMPARE(bpp, 8);
            QImageReader reader(image.path);
            const QImage decoded = reader.read();
            QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(decoded.size(), image.size);
        }
        // The logo must stay a palette image after decoding, not just be stored with 8 bits per
        // pixel.
        QCOMPARE(QImage(":/quorvel/logo111.bmp").format(), QImage::Format_Indexed8);
    }

    // Every run at 96 dpi, and once more with the font at 144 dpi (QT_FONT_DPI, scaling
    // off, as a desktop set to 150 % gives it): the logo lies whole right below the lowest
    // group box, right-aligned, clear of every control; where the strip below the boxes is
    // lower than the logo it is not drawn at all.
    void logoSitsBelowTheLowestGroupBoxOrNowhere() {
        ScriptedUi ui;
        MainDialog& d = ui.main_dialog();
        // The dialog's pixel size follows the font dpi. At 144 dpi, 8 * 144 / 72 gives 16 pixels.
        const int dpi = qEnvironmentVariableIsSet("QT_FONT_DPI") ? qEnvironmentVariableIntValue("QT_FONT_DPI") : 96;
        QCOMPARE(d.font().pixelSize(), mul_div(8, dpi, 72));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QImage shot = d.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), d.size());
        // The bitmap with its background, the colour of its top-left pixel, in the face colour.
        QImage logo = QImage(":/quorvel/logo111.bmp").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(logo.size(), QSize(logo_width, logo_height));
        // Every pixel in the logo's background colour is replaced by the window colour. The
        // expected picture is then exactly what the dialog should show around the drawing.
        const QRgb background = logo.pixel(0, 0), face = d.palette().color(QPalette::Window).rgb();
        for (int y = 0; y < logo.height(); ++y)
            for (int x = 0; x < logo.width(); ++x)
                if (logo.pixel(x, y) == background) logo.setPixel(x, y, face);

        auto matches_at = [&](int left, int top) {
            for (int y = 0; y < logo.height(); ++y)
                for (int x = 0; x < logo.width(); ++x)
                    if (shot.pixel(left + x, top + y) != logo.pixel(x, y)) return false;
            return true;
        };
        QList<QPoint> found;
        // Every position is tried with an exact pixel match, so found holds each place the logo is
        // drawn, and any number other than the expected one is caught.
        for (int top = 0; top + logo.height() <= shot.height(); ++top)
            for (int left = 0; left + logo.width() <= shot.width(); ++left)
                if (matches_at(left, top)) found << QPoint(left, top);

        int boxes_bottom = 0;
        // bottom() + 1 is the first row below a box. For the lowest box at 96 dpi this is 140 + 65
        // = 205.
        for (QGroupBox* box : d.findChildren<QGroupBox*>()) boxes_bottom = std::max(boxes_bottom, box->geometry().bottom() + 1);
        if (dpi == 96) {
            // At 96 dpi, 205 + 35 = 240 exceeds the 233-pixel height, so the logo must be absent.
            QVERIFY(boxes_bottom + logo_height > d.height());
            QCOMPARE(found.size(), qsizetype(0));
            return;
        }
        QCOMPARE(found.size(), qsizetype(1));
        const QRect place(found.first(), logo.size());
        // The logo starts on the first row below the lowest group box, and its right edge lies 10
        // pixels inside the dialog's right edge.
        QCOMPARE(place.top(), boxes_bottom);
        QCOMPARE(place.right() + 1, d.width() - 10);
        QVERIFY(d.rect().contains(place));
        // Only direct children are checked, and top-level windows and the group boxes are left
        // out. The boxes' relation to the logo is already fixed by the top comparison above.
        for (QWidget* control : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!control->isWindow() && !qobject_cast<QGroupBox*>(control))
                QVERIFY2(!control->geometry().intersects(place), qPrintable(control->objectName()));
    }

    // The status line keeps its place and size: a longer text ends in an ellipsis and is
    // whole in the line's tooltip; one that fits has no tooltip. The core reads it whole.
    void longStatusEndsInAnEllipsisWithTheWholeTextAsTooltip() {
        ScriptedUi ui;
        MainDialog& d = ui.main_dialog();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* line = qobject_cast<QLabel*>(d.control(1035));
        QVERIFY(line);
        // The status line's geometry is saved so the test can check that a long text does not
        // resize or move the label.
        const QRect place = line->geometry();
        auto picture = [&] { return line->grab().toImage(); };

        const QString long_text =
            "api 4: 1 satellite, 6 transponders, 40 channels, 2 bouquets with 41 channels written, 1 not found.";
        const QString short_text = "40 channels written.";
        ui.set_field_text(Window::main_dialog, 1035, short_text.toStdString());
        QCOMPARE(line->toolTip(), QString());
        ui.set_field_text(Window::main_dialog, 1035, long_text.toStdString());
        // The field text read back is the whole long text, not the shortened one that is drawn.
        QCOMPARE(ui.field_text(Window::main_dialog, 1035), long_text.toStdString());
        QCOMPARE(line->toolTip(), long_text);
        QCOMPARE(line->geometry(), place);

        // Drawn as the text cut where it fits, with an ellipsis: the same pixels as that
        // shorter text, which fits and so has no tooltip.
        const QImage cut = picture();
        // Half an 'x' is reserved as the label's text indent, so the elision width matches the
        // room the line actually draws in.
        const int indent = line->fontMetrics().horizontalAdvance(u'x') / 2;
        const QString elided = line->fontMetrics().elidedText(long_text, Qt::ElideRight,
                                                              line->contentsRect().width() - indent);
        QVERIFY(indent > 0);
        // U+2026 is the single-character ellipsis, and everything before it must be a leading part
        // of the long text.
        QVERIFY(elided.endsWith(QChar(0x2026)));
        QVERIFY(elided.size() > 10);
        QVERIFY(long_text.startsWith(elided.chopped(1)));
        ui.set_field_text(Window::main_dialog, 1035, elided.toStdString());
        QCOMPARE(line->toolTip(), QString());
        // Setting the already-cut text must give a picture identical to the one drawn for the long
        // text, and no tooltip.
        QCOMPARE(picture(), cut);
        // And the short text is drawn where QLabel draws it.
        ui.set_field_text(Window::main_dialog, 1035, short_text.toStdString());
        // A plain QLabel with the same palette, font, frame, alignment and size serves as the
        // reference. Matching its pixels shows that the status line draws fitting text just as a
        // QLabel would.
        QWidget holder;
        holder.setPalette(d.palette());
        auto* plain = new QLabel(short_text, &holder);
        plain->setFont(line->font());
        plain->setFrameStyle(line->frameStyle());
        plain->setAlignment(line->alignment());
        plain->setGeometry(QRect(QPoint(0, 0), line->size()));
        QCOMPARE(plain->grab().toImage(), picture());

        // The tooltip shows on hovering the line.
        ui.set_field_text(Window::main_dialog, 1035, long_text.toStdString());
        // A synthetic tooltip event at local point (5, 5), with its global position, stands in for
        // hovering the mouse over the line.
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), line->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(line, &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), long_text);
        // The tooltip is hidden again so that it does not leak into later tests.
        QToolTip::hideText();
    }
};

QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
