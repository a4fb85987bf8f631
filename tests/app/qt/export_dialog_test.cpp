// The dialog that converts for other receivers as the user reaches and works it: menu,
// Ctrl+E, controls, the receiver format, browse, convert.
#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/qt/dialogs.h"
#include "convert/messages.h"
#include "receivers/families.h"
#include "qt_test_support.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

using namespace quorvel;
using namespace quorvel::qt;
using namespace quorvel::qt::testing;
using quorvel::testing::quoted;
using quorvel::testing::read_file;
using quorvel::testing::run_cli;
using quorvel::testing::TempDir;
using quorvel::testing::write_file;

namespace {

// Converts a std::string read back from files or printed by the command line; fromStdString takes
// its bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }
// Used for the format table's item texts and for item_of's result. A string_view need not end in a
// null, so its size is passed explicitly rather than relying on a terminator; the bytes are read
// as Latin-1.
QString q(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Every conversion here starts from this sample list. The folder is a string-literal macro, joined
// with the file name at compile time.
const std::string sample_list = QUORVEL_SAMPLES_DIR "/channels.dvb";

// One channel of the sample list and one that no services channel matches.
const std::string old_bouquets =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n<Bouquet name=\"Radio\" hidden=\"0\" locked=\"0\">\n"
    "<channel serviceID=\"006B\" name=\"Meridian Radio\" onid=\"0001\"/>\n"
    "<channel serviceID=\"0042\" name=\"Missing\" onid=\"0001\"/>\n"
    "</Bouquet>\n</zapit>\n";

// Gives the sample's first transponder a system and modulation of its own.
const std::string satellites =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<satellites>\n<sat name=\"Astra\" position=\"192\">\n"
    "<transponder frequency=\"10700000\" symbol_rate=\"22000000\" polarization=\"0\" fec_inner=\"3\" system=\"1\" "
    "modulation=\"2\"/>\n</sat>\n</satellites>\n";

// Dialog 800 in creation order, in pixels for 6 x 12 base units.
const std::vector<Expected> expected_export_controls = {
    {817, Kind::label, 11, 14, 143, 12, "Receiver format"},           // 7, 9, 95 x 8
    {816, Kind::drop_down, 158, 11, 225, 18, "api 4 (current receivers)"},  // 105, 7, 150 x 12 closed
    {811, Kind::label, 11, 38, 143, 12, "DVB, XML, lamedb or folder"},  // 7, 25
    {801, Kind::edit, 158, 35, 225, 18, ""},                          // 105, 23, 150 x 12
    {802, Kind::icon_button, 390, 35, 23, 18, ""},                    // 260, 23, 15 x 12
    {812, Kind::label, 11, 62, 143, 12, "Position (19.2E, 30.0W)"},   // 7, 41
    {803, Kind::edit, 158, 59, 75, 18, ""},                           // 105, 39, 50 x 12
    {818, Kind::label, 243, 62, 60, 12, "M3U host"},                  // 162, 41, 40 x 8
    {819, Kind::edit, 308, 59, 105, 18, ""},                          // 205, 39, 70 x 12
    {813, Kind::label, 11, 86, 143, 12, "satellites.xml (optional)"}, // 7, 57
    {804, Kind::edit, 158, 83, 225, 18, ""},                          // 105, 55
    {805, Kind::icon_button, 390, 83, 23, 18, ""},                    // 260, 55
    {814, Kind::label, 11, 110, 143, 12, "Bouquets file (optional)"}, // 7, 73
    {806, Kind::edit, 158, 107, 225, 18, ""},                         // 105, 71
    {807, Kind::icon_button, 390, 107, 23, 18, ""},                   // 260, 71
    {815, Kind::label, 11, 134, 143, 12, "Output folder"},            // 7, 89
    {808, Kind::edit, 158, 131, 225, 18, ""},                         // 105, 87
    {809, Kind::icon_button, 390, 131, 23, 18, ""},                   // 260, 87
    {810, Kind::label, 11, 155, 402, 24, ""},                         // 7, 103, 268 x 16
    {1, Kind::default_button, 255, 188, 75, 21, "Convert"},           // 170, 125, 50 x 14
    {2, Kind::button, 338, 188, 75, 21, "Close"},                     // 225, 125, 50 x 14
};

// Shows and activates the main dialog but does not wait. Activation arrives asynchronously, so
// callers still wait with qWaitForWindowActive before sending keys or clicks.
MainDialog& show_main(ScriptedUi& ui) {
    MainDialog& d = ui.main_dialog();
    d.show();
    d.activateWindow();
    return d;
}

// Opens dialog 800 with the keyboard, as most tests here need it open.
ExportDialog* open_by_keyboard(ScriptedUi& ui) {
    MainDialog& d = show_main(ui);
    // The key is sent only once the main dialog is the active window, as a user's key press would
    // be. On any failure nullptr comes back, for the caller's QVERIFY to report.
    if (!QTest::qWaitForWindowActive(&d)) return nullptr;
    QTest::keyClick(&d, Qt::Key_E, Qt::ControlModifier);
    // The dialog is looked up after the key, not before: it need not exist until first opened, as
    // contextMenuOffersTheExport checks.
    ExportDialog* dialog = ui.export_dialog();
    if (!dialog || !QTest::qWaitForWindowExposed(dialog)) return nullptr;
    return dialog;
}

// Replaces a field's text as a user would: focus, select all, then type over the selection.
// QVERIFY and QCOMPARE here return from this helper only, so a failure is recorded but the calling
// test goes on to its next step.
void type_into(ExportDialog& d, int id, const std::string& text) {
    auto* edit = qobject_cast<QLineEdit*>(d.control(id));
    QVERIFY2(edit, qPrintable(QString("no field %1").arg(id)));
    edit->setFocus();
    edit->selectAll();
    // Typing an empty text types nothing and would leave the selected old text in place; Delete
    // removes it instead.
    if (text.empty()) QTest::keyClick(edit, Qt::Key_Delete);
    else QTest::keyClicks(edit, q(text));
    // The field must hold exactly what was typed, e.g. no length limit or input check may have cut
    // a long path short.
    QCOMPARE(edit->text(), q(text));
}

// A right click on target, as the window system delivers it: to the widget under the
// mouse, passed up to its parents while none takes it.
void right_click(QWidget* target, QPoint at) {
    // The event carries both the point in target's coordinates and its screen position, as a real
    // right click does. sendEvent delivers it at once, so the caller can check the menu's state on
    // its next line.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
}

// Opens dialog 800 through the main dialog's context menu, as the mouse user does.
ExportDialog* open_by_menu(ScriptedUi& ui) {
    // The same start as show_main, followed by the wait, so the right click lands on an active
    // window.
    MainDialog& main = ui.main_dialog();
    main.show();
    main.activateWindow();
    if (!QTest::qWaitForWindowActive(&main)) return nullptr;
    // A point 20 pixels in from the right and 5 up from the bottom. It is the dialog's own
    // background, so no child control takes the click.
    right_click(&main, QPoint(main.width() - 20, main.height() - 5));
    // No visible menu means the click reached no handler of the main dialog's menu; nullptr then
    // fails the caller.
    if (!main.context_menu()->isVisible()) return nullptr;
    // The export entry is clicked at the centre of its own rectangle in the menu, so the click
    // follows the entry wherever the menu places it.
    QTest::mouseClick(main.context_menu(), Qt::LeftButton, {},
                      main.context_menu()->actionGeometry(main.export_action()).center());
    ExportDialog* dialog = ui.export_dialog();
    if (!dialog || !QTest::qWaitForWindowExposed(dialog)) return nullptr;
    return dialog;
}

// Picks a receiver format with the mouse: the drop-down opens, the item is clicked.
void choose_format(ExportDialog& d, std::string_view item) {
    // The drop-down is the control with the export target's id; a first click opens its popup
    // list.
    auto* list = qobject_cast<QComboBox*>(d.control(export_target_field_id));
    QVERIFY(list);
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView* view = list->view();
    QTRY_VERIFY(view->isVisible());
    // Searches the list's model for one row whose shown text equals item, whole and case for case.
    // An empty item from item_of finds none, and the size check below fails.
    const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, q(item), 1,
                                                       Qt::MatchExactly);
    QCOMPARE(found.size(), qsizetype(1));
    // The open list takes no click as quick as a double click's second half, so that the
    // release of the opening click chooses nothing; a user takes longer.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // Clicks the middle of the found row inside the popup's viewport, which chooses it and closes
    // the popup.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(found.first()).center());
    QTRY_VERIFY(!view->isVisible());
    // The text the dialog reports for the field must now be the chosen item.
    QCOMPARE(d.control_text(export_target_field_id), q(item));
}

// Looks up a generation's drop-down text in the receiver_formats table, and the first match wins.
// A generation with no entry gives an empty view.
std::string_view item_of(Generation generation) {
    for (const ReceiverFormat& format : receiver_formats)
        if (format.generation == generation) return format.item;
    return {};
}

// Lists the bare names of all entries in folder, files and subfolders alike. They are sorted, so
// the order directory_iterator happens to give does not matter; a missing folder makes the
// iterator throw.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The window's folder holds the files quorvel-cli convert wrote, byte for byte.
void compare_folders(const std::string& window, const std::string& cli) {
    const std::vector<std::string> names = names_in(cli);
    // An empty command-line folder would let the comparison pass trivially, so at least one file
    // is required.
    QVERIFY(!names.empty());
    // Both folders must hold the same names: nothing missing and nothing extra, stale files
    // included.
    QCOMPARE(names_in(window), names);
    // Each file's whole contents must match; the failing file's name is the message.
    for (const std::string& name : names)
        QVERIFY2(read_file(window + "/" + name) == read_file(cli + "/" + name), name.c_str());
}

// The export ran without a box, wrote into window the files quorvel-cli wrote into cli, and
// showed the line quorvel-cli printed, in the dialog and in the main window.
void expect_written_as_cli(ScriptedUi& ui, TableDialog& dialog, const std::string& window, const std::string& cli,
                           const QString& summary) {
    // The message is the first box's text when a box appeared; the ternary keeps boxes[0] from
    // being read when there is none.
    QVERIFY2(ui.boxes.empty(), ui.boxes.empty() ? "" : qPrintable(ui.boxes[0].text));
    compare_folders(window, cli);
    // 810 is the dialog's result label and 1035 the main dialog's status line.
    QCOMPARE(dialog.control_text(810), summary);
    QCOMPARE(ui.main_text(1035), summary);
}

// A label's text, longer than the label is wide, shows in full on its lines: drawn twice
// as tall, the label has ink on each of its lines and none below them.
void check_wraps_within(TableDialog& dialog, int id) {
    auto* label = qobject_cast<QLabel*>(dialog.control(id));
    QVERIFY(label);
    // The text must be wider than the label, or the check would pass without any wrapping.
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) > label->width());
    // The label must also accept being as narrow as it is laid out, which holds only when its text
    // may break across lines.
    QVERIFY(label->minimumSizeHint().width() <= label->width());
    const QSize size = label->size();
    // The label is grabbed at double height and then set back. Any text below the laid-out height
    // would then show up as ink in the lower half.
    label->resize(size.width(), 2 * size.height());
    const QImage shot = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    label->resize(size);
    // Any pixel that differs from the window colour counts as ink. The image is converted to RGB32
    // so that pixels compare as plain values.
    const QRgb face = label->palette().color(QPalette::Window).rgb();
    const int line = label->fontMetrics().height();
    // Counts the rows in [top, bottom) that hold at least one ink pixel; the inner break stops at
    // the row's first ink.
    const auto ink_rows = [&](int top, int bottom) {
        int rows = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != face) {
                    ++rows;
                    break;
                }
        return rows;
    };
    // With a font 12 pixels high the label must be 24 tall. In the 48-row grab, rows 0 to 11 and
    // 12 to 23 both need ink and rows 24 to 47 none, so the text takes exactly two lines.
    QCOMPARE(size.height(), 2 * line);
    QVERIFY(ink_rows(0, line) > 0);
    QVERIFY(ink_rows(line, 2 * line) > 0);
    QCOMPARE(ink_rows(2 * line, shot.height()), 0);
}

}  // namespace

// Each private slot is one test case that QTest runs. A slot ending in _data feeds rows to its
// namesake, which reads them with QFETCH and runs once per row.
class ExportDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Ids of main-dialog controls to right-click; each must pass the click on, so that the
    // dialog's own menu appears.
    void contextMenuOffersTheExport_data() {
        QTest::addColumn<int>("clicked");  // 0: the dialog's own background
        QTest::newRow("background") << 0;
        QTest::newRow("group box") << 1001;
        QTest::newRow("label") << 1003;
        QTest::newRow("browse button") << 1010;
        QTest::newRow("status line") << 1035;
    }

    void contextMenuOffersTheExport() {
        QFETCH(int, clicked);
        ScriptedUi ui;
        MainDialog& d = show_main(ui);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // 0 stands for the main dialog itself; other rows click two pixels inside the control.
        QWidget* target = clicked ? d.control(clicked) : &d;
        // On the background: right of the status line, below the last group box.
        right_click(target, clicked ? QPoint(2, 2) : QPoint(d.width() - 20, d.height() - 5));

        // The shown menu is found as the application's active popup, whatever widget created it.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // The menu has one entry only, with the shared menu text.
        QCOMPARE(menu->actions().size(), qsizetype(1));
        QAction* entry = menu->actions().first();
        QCOMPARE(entry->text(), q(convert_menu_text));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // No export dialog exists before the entry is chosen.
        QVERIFY(!ui.export_dialog());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());

        // QTRY waits, as the dialog may become visible only after the menu click has returned.
        QTRY_VERIFY(ui.export_dialog() && ui.export_dialog()->isVisible());
        QVERIFY(!menu->isVisible());
        ExportDialog& e = *ui.export_dialog();
        // The dialog is modal, owned by the main dialog and the modal widget on top, so the main
        // dialog takes no input while it is open.
        QVERIFY(e.isModal());
        QCOMPARE(e.parentWidget(), &d);
        QCOMPARE(QApplication::activeModalWidget(), &e);
    }

    void fieldsKeepTheirOwnContextMenu() {
        ScriptedUi ui;
        MainDialog& d = show_main(ui);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Field 1004 has a context menu of its own. The right click must neither bring up the main
        // dialog's menu nor open the export.
        right_click(d.control(1004), QPoint(5, 5));
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(shown);
        QVERIFY(shown != d.context_menu());
        // The field's menu is closed here so that no popup is left open.
        shown->close();
        QVERIFY(!d.context_menu()->isVisible());
        QVERIFY(!ui.export_dialog());
    }

    void ctrlEOpensTheExportDialogAndPlainETypes() {
        ScriptedUi ui;
        MainDialog& d = show_main(ui);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.control(1004)->setFocus();
        // Plain E with the focus in field 1004 types the letter and opens nothing.
        QTest::keyClick(d.control(1004), Qt::Key_E);
        QCOMPARE(ui.main_text(1004), QString("e"));
        QVERIFY(!ui.export_dialog());

        // With Control the same key opens the dialog at once, checked here without waiting, and
        // adds no letter to the field.
        QTest::keyClick(d.control(1004), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(ui.export_dialog());
        QVERIFY(QTest::qWaitForWindowExposed(ui.export_dialog()));
        QCOMPARE(ui.main_text(1004), QString("e"));
        QCOMPARE(QApplication::activeModalWidget(), ui.export_dialog());
    }

    void controlsFollowTheTable() {
        ScriptedUi ui;
        ExportDialog* d = open_by_keyboard(ui);
        QVERIFY(d);
        // check_controls compares each control in the table, in creation order, by id, kind,
        // position, size and text.
        check_controls(*d, expected_export_controls);
        QCOMPARE(d->windowTitle(), QString("Convert for other receivers"));
        // Dialog units times the base units: 282 x 6 / 4 = 423 across and 145 x 12 / 8 = 217.5,
        // rounded up to 218. The table rounds the same way, e.g. 7 x 6 / 4 = 10.5 gives 11.
        QCOMPARE(d->size(), QSize(423, 218));  // 282 x 145 units
        // Equal minimum and maximum sizes keep the dialog from being resized.
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QCOMPARE(d->font().family(), QString("Arial"));
        QVERIFY(!(d->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Focus arrives after the window is shown, hence QTRY. Controls are named by their ids,
        // and the drop-down, 816, gets the focus first.
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("816"));

        // The drop-down offers the formats in their order and takes no typing.
        auto* list = qobject_cast<QComboBox*>(d->control(export_target_field_id));
        QVERIFY(list && !list->isEditable());
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        QCOMPARE(items, QStringList({"api 4 (current receivers)", "enigma2", "VDR channels.conf", "dvbv5 channel file",
                                     "M3U playlist", "api 3", "api 2", "new layout (api 1)", "old layout"}));
        // Letters typed into a non-editable drop-down move to an item starting with them. No item
        // starts with x, y or z, so the first item stays chosen.
        QTest::keyClicks(list, "xyz");
        QCOMPARE(list->currentIndex(), 0);

        // Open, the list shows every format whole, with no scroll bar to reach one.
        QTest::mouseClick(list, Qt::LeftButton);
        QAbstractItemView* view = list->view();
        QTRY_VERIFY(view->isVisible());
        QVERIFY(!view->verticalScrollBar()->isVisible());
        for (int i = 0; i < list->count(); ++i) {
            const QRect line = view->visualRect(list->model()->index(i, 0));
            // Each row must lie wholly within the viewport's height, and its text must be narrower
            // than the viewport. Then no format is cut off or needs scrolling.
            QVERIFY2(line.top() >= 0 && line.bottom() < view->viewport()->height(), qPrintable(list->itemText(i)));
            QVERIFY2(view->fontMetrics().horizontalAdvance(list->itemText(i)) < view->viewport()->width(),
                     qPrintable(list->itemText(i)));
        }
        // The popup is closed by hand so the test ends with no popup open.
        list->hidePopup();
        QTRY_VERIFY(!view->isVisible());
    }

    // Every one-line label shows its whole text within its width: at 96 dpi, and once more
    // with the font of a screen at 150 %.
    void labelsFitTheirWidth() {
        ScriptedUi ui;
        ExportDialog* d = open_by_keyboard(ui);
        QVERIFY(d);
        int labels = 0;
        // Only the dialog's own labels are checked. Wrapping labels may use several lines, and
        // empty ones have nothing to fit.
        for (QLabel* label : d->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label->wordWrap() || label->text().isEmpty()) continue;
            ++labels;
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(label->text()));
        }
        // These are the seven labels of the table that have text: 817, 811, 812, 818, 813, 814 and
        // 815. 810 starts empty and is skipped.
        QCOMPARE(labels, 7);
    }

    // The core reads the drop-down as its item's text and chooses an item by its text; a
    // text that names no item chooses nothing.
    void receiverFormatReadsAndChoosesByItemText() {
        ScriptedUi ui;
        ExportDialog* d = open_by_keyboard(ui);
        QVERIFY(d);
        // field_text and set_field_text are the core's view of the dialog, by window and control
        // id. api 4 is the first item and is chosen on opening.
        QCOMPARE(ui.field_text(Window::export_dialog, export_target_field_id), std::string("api 4 (current receivers)"));
        ui.set_field_text(Window::export_dialog, export_target_field_id, "api 2");
        QCOMPARE(ui.field_text(Window::export_dialog, export_target_field_id), std::string("api 2"));
        // Matching is whole and exact. Another version number, another case, an empty text and a
        // prefix of an item each leave api 2 chosen.
        for (const char* unknown : {"api 5", "API 2", "", "old"}) {
            ui.set_field_text(Window::export_dialog, export_target_field_id, unknown);
            QCOMPARE(ui.field_text(Window::export_dialog, export_target_field_id), std::string("api 2"));
        }
        // A choice made with the mouse is seen by the core as well.
        choose_format(*d, "old layout");
        QCOMPARE(ui.field_text(Window::export_dialog, export_target_field_id), std::string("old layout"));
    }

    void exportWritesWhatTheCommandLineWrites_data() {
        QTest::addColumn<bool>("with_extras");  // satellites.xml and bouquets.xml as well
        // by_enter presses Return in the output field instead of clicking Convert.
        QTest::addColumn<bool>("by_enter");
        QTest::newRow("list only") << false << false;
        QTest::newRow("list, satellites, bouquets") << true << false;
        QTest::newRow("Enter in a field") << true << true;
    }

    void exportWritesWhatTheCommandLineWrites() {
        QFETCH(bool, with_extras);
        QFETCH(bool, by_enter);
        TempDir dir;
        write_file(dir.path("satellites.xml"), satellites);
        write_file(dir.path("bouquets.xml"), old_bouquets);
        std::filesystem::create_directory(dir.path("cli"));
        std::filesystem::create_directory(dir.path("window"));
        // Stale files in both folders: each export must replace them.
        write_file(dir.path("window/services.xml"), "older");
        write_file(dir.path("window/ubouquets.xml"), "older");

        std::string extras;
        if (with_extras)
            extras = " --satellites " + quoted(dir.path("satellites.xml")) + " --bouquets " +
                     quoted(dir.path("bouquets.xml"));
        // The reference run converts for api 4 at position 19.2E into cli, with the extras when
        // the row has them.
        const auto cli = run_cli(dir, "convert --to api4 --position 19.2E" + extras + " " + quoted(sample_list) +
                                          " " + quoted(dir.path("cli")));
        QCOMPARE(cli.exit_code, 0);
        // The command line prints one line ending in a newline; that line without the newline is
        // what the window must show.
        QVERIFY(!cli.out.empty() && cli.out.back() == '\n');
        const QString summary = q(cli.out.substr(0, cli.out.size() - 1));

        ScriptedUi ui;
        ExportDialog* d = open_by_keyboard(ui);
        QVERIFY(d);
        type_into(*d, 801, sample_list);
        type_into(*d, 803, "19.2E");
        if (with_extras) {
            type_into(*d, 804, dir.path("satellites.xml"));
            type_into(*d, 806, dir.path("bouquets.xml"));
        }
        type_into(*d, 808, dir.path("window"));
        // Return in a field presses the default button, Convert; otherwise button 1 is clicked.
        if (by_enter) QTest::keyClick(d->control(808), Qt::Key_Return);
        else click(*d, 1);

        QVERIFY2(ui.boxes.empty(), ui.boxes.empty() ? "" : qPrintable(ui.boxes[0].text));
        // services.xml is written anew in every row, replacing the stale file.
        QCOMPARE(read_file(dir.path("window/services.xml")), read_file(dir.path("cli/services.xml")));
        if (with_extras) {
            QCOMPARE(read_file(dir.path("window/ubouquets.xml")), read_file(dir.path("cli/ubouquets.xml")));
        } else {
            // Without a bouquets file the export leaves ubouquets.xml untouched.
            QCOMPARE(read_file(dir.path("window/ubouquets.xml")), std::string("older"));
        }
        QCOMPARE(d->control_text(810), summary);
        QCOMPARE(ui.main_text(1035), summary);
        // The cursor turns to the hourglass while converting and back to the arrow after, once
        // each and in that order.
        QCOMPARE(ui.cursor_log, std::vector<std::string>({"wait/hourglass", "arrow/normal"}));
        // A successful convert leaves the dialog open for another run.
        QVERIFY(d->isVisible());

        // With both extras, the result line must wrap within label 810.
        if (with_extras) check_wraps_within(*d, 810);
    }

    // An api 4 services.xml with its ubouquets.xml, made by the command line, converted in the
    // window for the new layout and for the old one: the same files as quorvel-cli convert
    // writes, the same count line in the dialog and on the status line.
    void api4ConvertsToEveryOlderLayoutAsTheCommandLineDoes_data() {
        // The target generation is carried as an int and cast back to Generation; cli_name names
        // the same target as the command line spells it.
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("cli_name");
        QTest::newRow("new layout") << int(Generation::new_layout) << "new";
        QTest::newRow("old layout") << int(Generation::old_layout) << "old";
    }

    void api4ConvertsToEveryOlderLayoutAsTheCommandLineDoes() {
        QFETCH(int, target);
        QFETCH(QString, cli_name);
        TempDir dir;
        write_file(dir.path("satellites.xml"), satellites);
        write_file(dir.path("bouquets.xml"), old_bouquets);
        for (const char* folder : {"api4", "cli", "window"}) std::filesystem::create_directory(dir.path(folder));
        // Makes the api 4 input first, with the command line's api4 command, satellites and
        // bouquets included.
        const auto made = run_cli(dir, "api4 --position 19.2E --satellites " + quoted(dir.path("satellites.xml")) +
                                           " --bouquets " + quoted(dir.path("bouquets.xml")) + " " +
                                           quoted(sample_list) + " " + quoted(dir.path("api4")));
        QCOMPARE(made.exit_code, 0);
        const std::string services = dir.path("api4/services.xml"), bouquets = dir.path("api4/ubouquets.xml");
        // The reference conversion from those files, with bouquets. No position is given here, and
        // none is typed in the window either.
        const auto cli = run_cli(dir, "convert --to " + cli_name.toStdString() + " --bouquets " + quoted(bouquets) +
                                          " " + quoted(services) + " " + quoted(dir.path("cli")));
        QVERIFY2(cli.exit_code == 0, cli.err.c_str());
        QVERIFY(!cli.out.empty() && cli.out.back() == '\n');
        const QString summary = q(cli.out.substr(0, cli.out.size() - 1));

        ScriptedUi ui;
        // Here the dialog is opened through the context menu.
        ExportDialog* d = open_by_menu(ui);
        QVERIFY(d);
        choose_format(*d, item_of(Generation(target)));
        type_into(*d, 801, services);
        type_into(*d, 806, bouquets);
        type_into(*d, 808, dir.path("window"));
        click(*d, 1);

        expect_written_as_cli(ui, *d, dir.path("window"), dir.path("cli"), summary);
        // The QVERIFYs inside the helper return only from it, so the test must stop here itself
        // once one of them has failed.
        if (QTest::currentTestFailed()) return;
        QVERIFY(d->isVisible());
    }

    // The sample list for enigma2, chosen in the open list with the mouse: lamedb, lamedb5
    // and, with bouquets, the bouquet files as quorvel-cli convert writes them.
    void enigma2IsWrittenAsTheCommandLineWritesIt_data() {
        QTest::addColumn<bool>("with_bouquets");
        QTest::newRow("list only") << false;
        QTest::newRow("list and bouquets") << true;
    }

    void enigma2IsWrittenAsTheCommandLineWritesIt() {
        QFETCH(bool, with_bouquets);
        TempDir dir;
        write_file(dir.path("bouquets.xml"), old_bouquets);
        for (const char* folder : {"cli", "window"}) std::filesystem::create_directory(dir.path(folder));
        const std::string bouquets = with_bouquets ? " --bouquets " + quoted(dir.path("bouquets.xml")) : "";
        const auto cli = run_cli(dir, "convert --to enigma2 --position 19.2E" + bouquets + " " +
                                          quoted(sample_list) + " " + quoted(dir.path("cli")));
        QVERIFY2(cli.exit_code == 0, cli.err.c_str());
        // The command line must have written lamedb in each row, and bouquets.tv only when given
        // bouquets.
        QVERIFY(quorvel::testing::file_exists(dir.path("cli/lamedb")));
        QCOMPARE(quorvel::testing::file_exists(dir.path("cli/bouquets.tv")), with_bouquets);
        const QString summary = q(cli.out.substr(0, cli.out.size() - 1));

        ScriptedUi ui;
        ExportDialog* d = open_by_menu(ui);
        QVERIFY(d);
        choose_format(*d, item_of(Generation::enigma2));
        // The enigma2 item's shown text is exactly enigma2.
        QCOMPARE(d->control_text(export_target_field_id), QString("enigma2"));
        type_into(*d, 801, sample_list);
        type_into(*d, 803, "19.2E");
        if (with_bouquets) type_into(*d, 806, dir.path("bouquets.xml"));
        type_into(*d, 808, dir.path("window"));
        click(*d, 1);

        expect_written_as_cli(ui, *d, dir.path("window"), dir.path("cli"), summary);
        if (QTest::currentTestFailed()) return;
        QVERIFY(d->isVisible());
    }

    // A receiver's enigma2 settings folder as the input, browsed for (its folder then also
    // the output, so the new files land beside the receiver's own) or typed: its lamedb and
    // bouquets are read as quorvel-cli convert reads the same folder.
    void anEnigma2SettingsFolderIsTheInput_data() {
        QTest::addColumn<bool>("browsed");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("cli_name");
        QTest::newRow("browsed, for api 4") << true << int(Generation::api4) << "api4";
        QTest::newRow("typed, written anew for enigma2") << false << int(Generation::enigma2) << "enigma2";
    }

    void anEnigma2SettingsFolderIsTheInput() {
        QFETCH(bool, browsed);
        QFETCH(int, target);
        QFETCH(QString, cli_name);
        TempDir dir;
        write_file(dir.path("bouquets.xml"), old_bouquets);
        // The same settings twice: one folder for the window, one for the command line.
        for (const char* folder : {"box", "cli"}) {
            std::filesystem::create_directory(dir.path(folder));
            const auto made = run_cli(dir, "convert --to enigma2 --position 19.2E --bouquets " +
                                               quoted(dir.path("bouquets.xml")) + " " + quoted(sample_list) + " " +
                                               quoted(dir.path(folder)));
            QVERIFY2(made.exit_code == 0, made.err.c_str());
        }
        // The command line reads the folder and writes into that same folder, as the window does
        // with box.
        const auto cli = run_cli(dir, "convert --to " + cli_name.toStdString() + " " + quoted(dir.path("cli")) + " " +
                                          quoted(dir.path("cli")));
        QVERIFY2(cli.exit_code == 0, cli.err.c_str());
        const QString summary = q(cli.out.substr(0, cli.out.size() - 1));
        // The printed line names lamedb, which shows that the folder was read as enigma2 settings.
        QVERIFY2(summary.contains("lamedb"), qPrintable(summary));

        ScriptedUi ui;
        ExportDialog* d = open_by_keyboard(ui);
        QVERIFY(d);
        // api 4 is chosen on opening; only the other targets need a choice.
        if (Generation(target) != Generation::api4) choose_format(*d, item_of(Generation(target)));
        const QString box = q(dir.path("box"));
        if (browsed) {
            // The chooser's scripted answer: the first browse gets box.
            ui.choices = {box};
            click(*d, export_input_browse);
            // Browsing to a folder as the input sets it as the output too.
            QCOMPARE(d->control_text(801), box);
            QCOMPARE(d->control_text(808), box);
        } else {
            type_into(*d, 801, dir.path("box"));
            type_into(*d, 808, dir.path("box"));
        }
        click(*d, 1);

        expect_written_as_cli(ui, *d, dir.path("box"), dir.path("cli"), summary);
    }

    // A settings pack as published, browsed as the input: the window writes what the command
    // line writes from it, and its result line names the pack and the folder inside it.
    void aSettingsPackIsTheInput() {
        TempDir dir;
        write_file(dir.path("bouquets.xml"), old_bouquets);
        std::filesystem::create_directories(dir.path("tree/etc/enigma2"));
        const auto made = run_cli(dir, "convert --to enigma2 --position 19.2E --bouquets " +
                                           quoted(dir.path("bouquets.xml")) + " " + quoted(sample_list) + " " +
                                           quoted(dir.path("tree/etc/enigma2")));
        QVERIFY2(made.exit_code == 0, made.err.c_str());
        // Packs the folder tree as a zip with etc at its top, using the zip command through the
        // shell. system returns 0 when the command succeeded.
        const std::string zip = "cd " + quoted(dir.path("tree")) + " && zip -qr ../settings.zip etc";
        QCOMPARE(std::system(zip.c_str()), 0);
        const auto cli = run_cli(dir, "convert --to api4 " + quoted(dir.path("settings.zip")) + " " +
                                          quoted(dir.path("cli")));
        QVERIFY2(cli.exit_code == 0, cli.err.c_str());
        const QString summary = q(cli.out.substr(0, cli.out.size() - 1));
        // The reference line names the folder found inside the pack and the pack's path.
        QVERIFY2(summary.contains(" from etc/enigma2 in " + q(dir.path("settings.zip"))), qPrintable(summary));

        ScriptedUi ui;
        ExportDialog* d = open_by_keyboard(ui);
        QVERIFY(d);
        ui.choices = {q(dir.path("settings.zip"))};
        click(*d, export_input_browse);
        QCOMPARE(d->control_text(801), q(dir.path("settings.zip")));
        // Browsing to a file as the input fills the output with the file's folder, here the
        // temporary root.
        QCOMPARE(d->control_text(808), q(dir.root().string()));
        // The output is then typed over, so the result goes into its own folder.
        type_into(*d, 808, dir.path("box"));
        click(*d, 1);

        expect_written_as_cli(ui, *d, dir.path("box"), dir.path("cli"), summary);
    }

    void errorBoxBelongsToTheExportDialogWhileItIsOpen() {
        TempDir dir;
        ScriptedUi ui;
        ExportDialog* d = open_by_keyboard(ui);
        QVERIFY(d);
        // No position is typed, so the convert must stop with the no-position error.
        type_into(*d, 801, sample_list);
        type_into(*d, 808, dir.root().string());
        // Both result lines get old texts, to show that a failed convert clears them.
        d->set_control_text(810, "an earlier count");
        ui.set_main_text(1035, "an earlier status");
        click(*d, 1);

        QCOMPARE(ui.boxes.size(), std::size_t(1));
        QCOMPARE(ui.boxes[0].text, q(messages::no_position));
        QVERIFY(ui.boxes[0].icon == MessageIcon::error);
        // The box is owned by the export dialog, so it sits above it.
        QCOMPARE(ui.boxes[0].owner, d);
        QCOMPARE(d->control_text(810), QString());
        QCOMPARE(ui.main_text(1035), QString());
        // Nothing was written into the output folder.
        QVERIFY(!quorvel::testing::file_exists(dir.path("services.xml")));
        QVERIFY(d->isVisible());

        // Closed, it no longer owns the boxes of the main dialog's conversions.
        click(*d, 2);
        QVERIFY(!d->isVisible());
        // A conversion from the main dialog that raises a box; that box is now owned by the main
        // dialog.
        ui.click_main(1008);
        QCOMPARE(ui.boxes.size(), std::size_t(2));
        QCOMPARE(ui.boxes[1].owner, &ui.main_dialog());
    }

    void browseButtonsFillTheirFields_data() {
        QTest::addColumn<int>("browse");
        QTest::addColumn<QString>("folder_before");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QStringList>("after");  // fields 801, 804, 806, 808
        // The filters the input browse button offers, as the chooser shows them: each description
        // with its patterns.
        const QStringList input = {
            "Channel lists and settings archives (*.dvb;*.xml;lamedb;lamedb5;*.conf;*.zip;*.ipk;*.tar;*.tar.gz;"
            "*.tgz;*.tar.xz;*.tar.bz2)",
            "Settings archives (*.zip;*.ipk;*.tar;*.tar.gz;*.tgz;*.tar.xz;*.tar.bz2)", "All files (*.*)"};
        const QStringList xml = {"xml files (*.xml)", "All files (*.*)"};
        // With the output empty, the chosen file's folder fills it: here a Windows path gives
        // D:\lists.
        QTest::newRow("input, empty folder") << 802 << "" << R"(D:\lists\sat.dvb)" << input
                                             << QStringList{R"(D:\lists\sat.dvb)", "s", "b", R"(D:\lists)"};
        // An output folder that is already given is kept.
        QTest::newRow("input, folder given") << 802 << "/box" << "/home/u/services.xml" << input
                                             << QStringList{"/home/u/services.xml", "s", "b", "/box"};
        // A file at the root gives the root as the output.
        QTest::newRow("input at the root") << 802 << "" << "/sat.dvb" << input
                                           << QStringList{"/sat.dvb", "s", "b", "/"};
        // The other browse buttons fill only their own field, even when the output is empty.
        QTest::newRow("satellites") << 805 << "" << "/etc/satellites.xml" << xml
                                    << QStringList{"i", "/etc/satellites.xml", "b", ""};
        QTest::newRow("bouquets") << 807 << "/box" << "/in/bouquets.xml" << xml
                                  << QStringList{"i", "s", "/in/bouquets.xml", "/box"};
        // The folder button offers no file filters; the scripted chooser records that as folder.
        QTest::newRow("folder") << 809 << "/box" << "/media/receiver" << QStringList{"folder"}
                                << QStringList{"i", "s", "b", "/media/receiver"};
        // A receiver's settings folder as the input is also where its files go.
        const QString settings = QDir::toNativeSeparators(QDir::tempPath());
        QTest::newRow("input, a settings folder") << 802 << "" << settings << input
                                                  << QStringList{settings, "s", "b", settings};
    }

    void browseButtonsFillTheirFields() {
        QFETCH(int, browse);
        QFETCH(QString, folder_before);
        QFETCH(QString, chosen);
        QFETCH(QStringList, offered);
        QFETCH(QStringList, after);
        ScriptedUi ui;
        ExportDialog* d = open_by_keyboard(ui);
        QVERIFY(d);
        // Each field gets a one-letter text, so any field a browse changes shows up.
        d->set_control_text(801, "i");
        d->set_control_text(803, "19.2E");
        d->set_control_text(804, "s");
        d->set_control_text(806, "b");
        d->set_control_text(808, folder_before);
        const QStringList before = {"i", "s", "b", folder_before};
        const int fields[] = {801, 804, 806, 808};

        // A cancelled choice first: nothing changes.
        ui.choices = {std::nullopt, chosen};
        click(*d, browse);
        for (int i = 0; i < 4; ++i) QCOMPARE(d->control_text(fields[i]), before[i]);
        click(*d, browse);
        for (int i = 0; i < 4; ++i) QCOMPARE(d->control_text(fields[i]), after[i]);
        QCOMPARE(d->control_text(803), QString("19.2E"));
        // Both openings offered the same filters, and both choosers were owned by the export
        // dialog.
        QCOMPARE(ui.offered, std::vector<QStringList>({offered, offered}));
        QCOMPARE(ui.chooser_owners, std::vector<QWidget*>({d, d}));
        // Browsing raises no box, even when the chosen path does not exist.
        QVERIFY(ui.boxes.empty());
    }

    void exportFileDialogsOfferTheTableFilters() {
        ScriptedUi ui;
        // Both file filter tables, the input's and the xml one, are checked the same way.
        for (std::span<const FileFilter> filters :
             {std::span<const FileFilter>(export_input_filters), std::span<const FileFilter>(export_xml_filters)}) {
            auto dialog = make_open_file_dialog(&ui.main_dialog(), filters);
            QCOMPARE(dialog->windowTitle(), QString("Quorvel"));
            // Only an existing file can be chosen, and the first filter is preselected.
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            QCOMPARE(dialog->nameFilters().size(), qsizetype(filters.size()));
            QCOMPARE(dialog->selectedNameFilter(), dialog->nameFilters().first());
            // Name filters match without regard to case.
            QVERIFY(!(dialog->filter() & QDir::CaseSensitive));
            // Qt matches the space-separated patterns in the parentheses: they must be the
            // table's patterns, and the text before them its description's.
            for (std::size_t i = 0; i < filters.size(); ++i) {
                const QString shown = dialog->nameFilters()[qsizetype(i)];
                const QString description = q(filters[i].description);
                // The last opening parenthesis starts the pattern list.
                const qsizetype open = shown.lastIndexOf('(');
                QVERIFY(open > 0 && shown.endsWith(')'));
                // The table's description carries its own patterns in parentheses, so only the
                // text before them must match, e.g. "xml files " for the xml filter.
                QCOMPARE(shown.left(open), description.left(description.lastIndexOf('(')));
                const QStringList patterns = shown.mid(open + 1).chopped(1).split(' ', Qt::SkipEmptyParts);
                // The table separates patterns with semicolons and the shown filter with spaces.
                // Joined with semicolons and lower-cased, the *.xml shown in "xml files (*.xml)"
                // equals the table's *.xml.
                QCOMPARE(patterns.join(';').toLower(), q(filters[i].pattern).toLower());
            }
        }
        // The input's first filter lists every kind of source in a receiver's folder, enigma2's
        // lamedb files by their whole names, and the settings packs, and nothing else of it.
        {
            QTemporaryDir receiver;
            // Names that must match, in mixed case, and names that must not: bouquets.tv, a lamedb
            // backup, a text file and a bare tar with no extension.
            for (const char* name : {"sat.DVB", "services.xml", "lamedb", "lamedb5", "bouquets.tv", "lamedb.bak",
                                     "Settings.ZIP", "e2-19e.ipk", "hotbird.tar.gz", "motor.tar.xz", "cable.tgz",
                                     "notes.txt", "tar"}) {
                QFile file(receiver.filePath(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
            auto dialog = make_open_file_dialog(&ui.main_dialog(), export_input_filters);
            const QString shown = dialog->nameFilters().first();
            const qsizetype open = shown.lastIndexOf('(');
            const QStringList patterns = shown.mid(open + 1).chopped(1).split(' ', Qt::SkipEmptyParts);
            // QDir matches these patterns without regard to case by default, so sat.DVB and
            // Settings.ZIP count. Sorting by Name without IgnoreCase puts Settings.ZIP before the
            // lower-case names.
            const QStringList listed = QDir(receiver.path()).entryList(patterns, QDir::Files, QDir::Name);
            QCOMPARE(listed, QStringList({"Settings.ZIP", "cable.tgz", "e2-19e.ipk", "hotbird.tar.gz", "lamedb", "lamedb5",
                                          "motor.tar.xz", "sat.DVB", "services.xml"}));
        }
        // The folder chooser shows only folders and belongs to the main dialog.
        auto folder = make_folder_dialog(&ui.main_dialog());
        QCOMPARE(folder->windowTitle(), QString("Quorvel"));
        QCOMPARE(folder->fileMode(), QFileDialog::Directory);
        QVERIFY(folder->testOption(QFileDialog::ShowDirsOnly));
        QCOMPARE(folder->parentWidget(), &ui.main_dialog());
    }

    void folderDialogGivesTheChosenFolderOrNothing() {
        ScriptedUi ui;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("box"));
        const QString box = dir.filePath("box");
        for (bool accept : {true, false}) {
            // A zero timer runs once choose_folder's dialog has entered its own event loop. It
            // finds that dialog as the active modal widget and either rejects it or selects box
            // and accepts.
            QTimer::singleShot(0, &ui.main_dialog(), [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                if (!accept) return dialog->reject();
                dialog->setDirectory(dir.path());
                dialog->selectFile(box);
                static_cast<QDialog*>(dialog)->accept();
            });
            // A safety timer closes any modal window still open after three seconds, so a dialog
            // the first timer missed cannot hang the test.
            QTimer::singleShot(3000, &ui.main_dialog(), [] {
                if (QWidget* stuck = QApplication::activeModalWidget()) stuck->close();
            });
            const std::optional<QString> chosen = choose_folder(&ui.main_dialog());
            // Accepted, the result is box with native separators; rejected, it holds no value.
            if (accept) QCOMPARE(chosen, std::optional<QString>(QDir::toNativeSeparators(box)));
            else QVERIFY(!chosen);
        }
    }

    // The host field is for playlists alone; the host used last comes back in a later run.
    void m3uHostFieldIsForPlaylistsAndKept() {
        TempDir dir;
        // User settings are stored under the temporary folder. The host this test keeps is read
        // back from there, and the user's own settings are left alone.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, q(dir.path("settings")));
        std::filesystem::create_directory(dir.path("window"));
        {
            ScriptedUi ui;
            ExportDialog* d = open_by_keyboard(ui);
            QVERIFY(d);
            // The host field and its label stay disabled until the M3U item is chosen.
            QVERIFY(!d->control(export_host_field_id)->isEnabled());
            QVERIFY(!d->control(export_host_label_id)->isEnabled());
            choose_format(*d, "M3U playlist");
            QVERIFY(d->control(export_host_field_id)->isEnabled());
            type_into(*d, 801, sample_list);
            type_into(*d, 803, "19.2E");
            type_into(*d, 808, dir.path("window"));
            // A host with a user and password in it is refused with a box that mentions the
            // password, and no playlist is written.
            type_into(*d, export_host_field_id, "user:secret@box");
            click(*d, 1);
            QCOMPARE(ui.boxes.size(), std::size_t(1));
            QVERIFY(ui.boxes[0].text.contains("password"));
            QVERIFY(!quorvel::testing::file_exists(dir.path("window/all.m3u")));
            ui.boxes.clear();
            // A plain host is accepted; the playlist's service lines start with an http address
            // built from it.
            type_into(*d, export_host_field_id, "192.168.1.10");
            click(*d, 1);
            QVERIFY2(ui.boxes.empty(), ui.boxes.empty() ? "" : qPrintable(ui.boxes[0].text));
            QVERIFY(read_file(dir.path("window/all.m3u")).find("\nhttp://192.168.1.10:8001/1:0:1:") !=
                    std::string::npos);
            // The result line starts with the playlist counts for the sample list.
            QVERIFY(d->control_text(810).startsWith("M3U: 1 satellite, 40 channels written in 1 playlist"));
            // Choosing another format disables the host field again.
            choose_format(*d, "enigma2");
            QVERIFY(!d->control(export_host_field_id)->isEnabled());
        }
        // A fresh ScriptedUi, opened after the first one's scope has ended, shows the host used
        // last.
        ScriptedUi later;
        ExportDialog* d = open_by_keyboard(later);
        QVERIFY(d);
        QCOMPARE(d->control_text(export_host_field_id), QString("192.168.1.10"));
    }

    void closingKeepsTheTypedText_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << "close";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close box";
    }

    void closingKeepsTheTypedText() {
        QFETCH(QString, how);
        ScriptedUi ui;
        ExportDialog* d = open_by_keyboard(ui);
        QVERIFY(d);
        const int fields[] = {801, 803, 804, 806, 808};
        // Each field gets its own text, e.g. field 803 gets "typed 803".
        for (int id : fields) type_into(*d, id, "typed " + std::to_string(id));
        choose_format(*d, "api 2");
        // While the dialog is open, the core reads its fields.
        QCOMPARE(ui.field_text(Window::export_dialog, 803), std::string("typed 803"));

        // The dialog is closed by button 2, by Escape in a field, or by the window's own close.
        if (how == "close") click(*d, 2);
        else if (how == "escape") QTest::keyClick(d->control(803), Qt::Key_Escape);
        else d->close();
        QVERIFY(!d->isVisible());
        QVERIFY(ui.boxes.empty());
        // Closed, the dialog is no window the core can read or write.
        QCOMPARE(ui.field_text(Window::export_dialog, 803), std::string());
        // Writes to the closed dialog are ignored.
        ui.set_field_text(Window::export_dialog, 810, "ignored");
        QCOMPARE(d->control_text(810), QString());
        // Nothing modal is left once the dialog closes.
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        // Reopened through the menu this time: the same dialog, the same text.
        MainDialog& main = ui.main_dialog();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        right_click(&main, QPoint(main.width() - 20, main.height() - 5));
        QVERIFY(main.context_menu()->isVisible());
        QTest::mouseClick(main.context_menu(), Qt::LeftButton, {},
                          main.context_menu()->actionGeometry(main.export_action()).center());
        // Reopening shows the very dialog that was closed, not a new one, with all its texts and
        // the chosen format.
        QCOMPARE(ui.export_dialog(), d);
        QVERIFY(d->isVisible());
        for (int id : fields) QCOMPARE(d->control_text(id), q("typed " + std::to_string(id)));
        QCOMPARE(d->control_text(export_target_field_id), QString("api 2"));
    }
};

// QTEST_MAIN makes the application object and runs every test slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ExportDialogTest)
#include "export_dialog_test.moc"
