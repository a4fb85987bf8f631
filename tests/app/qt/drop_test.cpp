// Files dragged from a file manager onto the dialogs, delivered as the window system delivers them.
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <string>

#include "app/qt/dialogs.h"
#include "convert/control_ids.h"
#include "qt_test_support.h"
#include "support/temp_dir.h"

using namespace quorvel;
using namespace quorvel::qt;
using namespace quorvel::qt::testing;
using quorvel::testing::TempDir;
using quorvel::testing::write_file;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// What a file manager offers: the URLs, and their text for targets that take only text.
std::unique_ptr<QMimeData> files(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    data->setText(paths.join('\n'));
    return data;
}

struct DragResult {
    bool taken_over = false;  // the last move over the point was accepted
    bool dropped = false;     // the drop was accepted
    Qt::DropAction action = Qt::IgnoreAction;
};

// Enters the dialog's window at its corner, moves to at (dialog pixels) and lets go there,
// the events going to the window, which hands them to the widget under the point as it
// does for a real drag.
DragResult drag_onto(TableDialog& dialog, QPoint at, const QMimeData& data) {
    QWindow* window = dialog.windowHandle();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    DragResult result;
    QDragEnterEvent enter(QPoint(1, 1), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    result.taken_over = move.isAccepted();
    if (!result.taken_over) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
        return result;
    }
    QDropEvent drop(at, actions, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    result.dropped = drop.isAccepted();
    result.action = drop.dropAction();
    return result;
}

QPoint centre_of(TableDialog& dialog, int id) { return dialog.control(id)->geometry().center(); }

// The main dialog's texts of every field and the status line, to show what a drop changed.
QStringList main_texts(ScriptedUi& ui) {
    QStringList texts;
    for (const ConversionRow& row : conversion_rows)
        texts << ui.main_text(row.input_field()) << ui.main_text(row.output_field());
    texts << ui.main_text(status_line_id);
    return texts;
}

}  // namespace

class DropTest : public QObject {
    Q_OBJECT

private slots:
    void aFileFillsTheRowItLandsOn() {
        TempDir dir;
        const std::string list = dir.path("sat.dvb");
        write_file(list, std::string(64, '\0'));
        const auto data = files({q(list)});
        ScriptedUi ui;
        MainDialog& d = ui.main_dialog();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));

        // On a field, which would otherwise paste the text itself.
        DragResult r = drag_onto(d, centre_of(d, 1014), *data);
        QVERIFY(r.dropped);
        QCOMPARE(r.action, Qt::CopyAction);
        QCOMPARE(ui.main_text(1014), q(list));
        QCOMPARE(ui.main_text(1017), q(dir.path("sat_new.xml")));

        // On the row's label, the next row.
        QVERIFY(drag_onto(d, centre_of(d, 1021), *data).dropped);  // "XML old" of row 3
        QCOMPARE(ui.main_text(1019), q(list));
        QCOMPARE(ui.main_text(1022), q(dir.path("sat_old.xml")));

        // On an output field: only that field.
        QVERIFY(drag_onto(d, centre_of(d, 1032), *data).dropped);
        QCOMPARE(ui.main_text(1032), q(list));
        QCOMPARE(ui.main_text(1029), QString());

        // Nothing was converted: no output file, no status, no box.
        QVERIFY(!std::filesystem::exists(dir.path("sat_new.xml")));
        QVERIFY(!std::filesystem::exists(dir.path("sat_old.xml")));
        QCOMPARE(ui.main_text(status_line_id), QString());
        QVERIFY(ui.boxes.empty());
    }

    void placesThatTakeNothingRefuseTheDrag() {
        TempDir dir;
        const std::string list = dir.path("sat.dvb");
        write_file(list, "x");
        std::filesystem::create_directory(dir.path("box"));
        ScriptedUi ui;
        MainDialog& d = ui.main_dialog();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QStringList before = main_texts(ui);

        // The first pixel row below the first group box, the gap to the second.
        QWidget* first_box = d.findChild<QGroupBox*>();
        const QPoint between_boxes(first_box->geometry().center().x(), first_box->geometry().bottom() + 1);
        QVERIFY(!drag_onto(d, between_boxes, *files({q(list)})).taken_over);
        QVERIFY(!drag_onto(d, centre_of(d, status_line_id), *files({q(list)})).taken_over);
        QVERIFY(!drag_onto(d, centre_of(d, 1004), *files({q(dir.path("box"))})).taken_over);
        QCOMPARE(main_texts(ui), before);

        // Text dragged from an editor still goes into a field, as before.
        QMimeData text;
        text.setText("typed.dvb");
        QVERIFY(drag_onto(d, centre_of(d, 1009), text).dropped);
        QCOMPARE(ui.main_text(1009), QString("typed.dvb"));
        QCOMPARE(ui.main_text(1012), QString());
    }

    void theConvertDialogTakesFilesAndFoldersOnTheirRows() {
        TempDir dir;
        const std::string list = dir.path("sat.dvb");
        const std::string bouquets = dir.path("bouquets.xml");
        write_file(list, "x");
        write_file(bouquets, "x");
        std::filesystem::create_directory(dir.path("box"));
        ScriptedUi ui;
        ui.main_dialog().show();
        ui.open_export_dialog();
        ExportDialog& e = *ui.export_dialog();
        QVERIFY(QTest::qWaitForWindowExposed(&e));

        QVERIFY(drag_onto(e, centre_of(e, export_input_field_id), *files({q(list)})).dropped);
        QCOMPARE(e.control_text(export_input_field_id), q(list));
        QCOMPARE(e.control_text(export_folder_field_id), q(dir.root().string()));
        // On the row's label, folders dragged along are passed over.
        QVERIFY(drag_onto(e, centre_of(e, 814), *files({q(dir.path("box")), q(bouquets)})).dropped);
        QCOMPARE(e.control_text(export_bouquets_field_id), q(bouquets));
        QVERIFY(drag_onto(e, centre_of(e, export_folder_field_id), *files({q(dir.path("box"))})).dropped);
        QCOMPARE(e.control_text(export_folder_field_id), q(dir.path("box")));

        QVERIFY(!drag_onto(e, centre_of(e, export_position_field_id), *files({q(list)})).taken_over);
        QCOMPARE(e.control_text(export_position_field_id), QString());
        QVERIFY(!drag_onto(e, centre_of(e, export_target_field_id), *files({q(list)})).taken_over);
        QCOMPARE(e.control_text(export_target_field_id), QString("api 4 (current receivers)"));
        QCOMPARE(e.control_text(export_result_id), QString());

        // A receiver's settings folder on the input: the input, and an empty output folder.
        e.set_control_text(export_folder_field_id, QString());
        QVERIFY(drag_onto(e, centre_of(e, export_input_field_id), *files({q(dir.path("box"))})).dropped);
        QCOMPARE(e.control_text(export_input_field_id), q(dir.path("box")));
        QCOMPARE(e.control_text(export_folder_field_id), q(dir.path("box")));
        QVERIFY(ui.boxes.empty());
    }

    // A receiver's settings folder, zapit's or enigma2's, fills the input and an empty output
    // folder with itself; enigma2's lamedb dropped alone is a file like any list.
    void theConvertDialogTakesAReceiversSettingsFolder_data() {
        QTest::addColumn<QString>("dropped");      // below the temporary folder
        QTest::addColumn<QString>("folder_before");
        QTest::addColumn<QString>("folder_after");  // "=": the dropped path itself
        QTest::newRow("enigma2 folder") << "enigma2" << "" << "=";
        QTest::newRow("zapit folder") << "zapit" << "" << "=";
        QTest::newRow("enigma2 folder, output given") << "enigma2" << "/elsewhere" << "/elsewhere";
        QTest::newRow("enigma2's lamedb") << "enigma2/lamedb" << "" << "enigma2";
    }

    void theConvertDialogTakesAReceiversSettingsFolder() {
        QFETCH(QString, dropped);
        QFETCH(QString, folder_before);
        QFETCH(QString, folder_after);
        TempDir dir;
        std::filesystem::create_directory(dir.path("enigma2"));
        std::filesystem::create_directory(dir.path("zapit"));
        write_file(dir.path("enigma2/lamedb"), "eDVB services /4/\n");
        write_file(dir.path("enigma2/bouquets.tv"), "#NAME Bouquets (TV)\n");
        write_file(dir.path("zapit/services.xml"), "<zapit/>\n");
        const QString path = q(dir.path(dropped.toStdString()));
        const QString expected_folder = folder_after == "=" ? path
                                        : folder_after.startsWith('/') ? folder_after
                                                                       : q(dir.path(folder_after.toStdString()));
        ScriptedUi ui;
        ui.main_dialog().show();
        ui.open_export_dialog();
        ExportDialog& e = *ui.export_dialog();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.set_control_text(export_folder_field_id, folder_before);

        const DragResult r = drag_onto(e, centre_of(e, export_input_field_id), *files({path}));
        QVERIFY(r.dropped);
        QCOMPARE(r.action, Qt::CopyAction);
        QCOMPARE(e.control_text(export_input_field_id), path);
        QCOMPARE(e.control_text(export_folder_field_id), expected_folder);
        QCOMPARE(e.control_text(export_result_id), QString());
        QVERIFY(ui.boxes.empty());
    }

    void theUpdateDialogTakesAFileAnywhere() {
        TempDir dir;
        const std::string services = dir.path("services.xml");
        write_file(services, "x");
        ScriptedUi ui;
        UpdateDialog u(ui, &ui.main_dialog());
        u.show();
        QVERIFY(QTest::qWaitForWindowExposed(&u));
        QVERIFY(drag_onto(u, centre_of(u, update_button), *files({q(services)})).dropped);
        QCOMPARE(u.control_text(update_services_field_id), q(services));
        QVERIFY(u.isVisible());  // the Update button was not pressed
    }
};

QTEST_MAIN(DropTest)
#include "drop_test.moc"
