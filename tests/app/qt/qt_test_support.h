// Shared pieces of the window tests: a Ui whose boxes and file choices are scripted, and
// the check of a dialog's controls against the pixels they should have.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/qt/dialogs.h"

namespace quorvel::qt::testing {

enum class Kind { group, label, sunken, edit, drop_down, icon_button, button, default_button, other };

struct Expected {
    int id;
    Kind kind;
    int x, y, w, h;
    const char* text;
};

// The offscreen screen has 96 dpi, where Arial at 8 points is 11 pixels high and its
// stand-in measures 6 x 12 base units. The tests' expected rectangles are in pixels for those
// base units, each written out from its dialog units (x times 6/4, y times 12/8, halves
// rounded up: 7 units give 11 pixels, 13 give 20).
inline constexpr int expected_font_pixels = 11;
inline constexpr int expected_base_x = 6, expected_base_y = 12;

inline Kind kind_of(QWidget* w) {
    if (qobject_cast<QGroupBox*>(w)) return Kind::group;
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->frameShadow() == QFrame::Sunken && label->frameShape() != QFrame::NoFrame ? Kind::sunken
                                                                                                  : Kind::label;
    if (qobject_cast<QLineEdit*>(w)) return Kind::edit;
    if (auto* list = qobject_cast<QComboBox*>(w)) return list->isEditable() ? Kind::other : Kind::drop_down;
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        if (button->isDefault()) return Kind::default_button;
        return button->text().isEmpty() && !button->icon().isNull() ? Kind::icon_button : Kind::button;
    }
    return Kind::other;
}

inline QString text_of(QWidget* w) {
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    return "?";
}

// Checks every child against the table, in creation order, and the tab order.
inline void check_controls(TableDialog& dialog, const std::vector<Expected>& expected) {
    QCOMPARE(dialog.font().pixelSize(), expected_font_pixels);
    QCOMPARE(dialog.base_units().x, expected_base_x);
    QCOMPARE(dialog.base_units().y, expected_base_y);

    // The controls; a menu or a dialog the dialog owns is a window of its own.
    QList<QWidget*> children = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    children.removeIf([](QWidget* w) { return w->isWindow(); });
    QCOMPARE(children.size(), qsizetype(expected.size()));
    QList<QWidget*> tab_stops;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        QWidget* w = children[qsizetype(i)];
        const QString where = QString("control %1 (#%2)").arg(e.id).arg(i);
        QCOMPARE(w->objectName(), QString::number(e.id));
        QVERIFY2(kind_of(w) == e.kind, qPrintable(where + " has the wrong kind"));
        QCOMPARE(text_of(w), QString(e.text));
        QCOMPARE(w->geometry(), QRect(e.x, e.y, e.w, e.h));
        const bool stop = e.kind == Kind::edit || e.kind == Kind::drop_down || e.kind == Kind::icon_button || e.kind == Kind::button ||
                          e.kind == Kind::default_button;
        QCOMPARE(bool(w->focusPolicy() & Qt::TabFocus), stop);
        if (stop) tab_stops << w;
        if (e.kind == Kind::icon_button) {
            auto* button = static_cast<QPushButton*>(w);
            QCOMPARE(button->iconSize(), QSize(16, 16));
            QVERIFY(!button->icon().pixmap(16, 16).isNull());
        }
    }
    // Tab walks the stops in creation order and comes back round.
    for (qsizetype i = 0; i < tab_stops.size(); ++i) {
        QWidget* next = tab_stops[i]->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
        QCOMPARE(next->objectName(), tab_stops[(i + 1) % tab_stops.size()]->objectName());
    }
}

struct ShownBox {
    QWidget* owner;
    QString text;
    MessageIcon icon;
};

// A QtUi that never blocks on a box or a file dialog: boxes are recorded, file choices
// come from a script, and every cursor change is recorded with the cursor Qt then shows.
class ScriptedUi : public QtUi {
public:
    std::vector<ShownBox> boxes;
    std::deque<std::optional<QString>> choices;  // nothing: the user cancels
    std::vector<QWidget*> chooser_owners;
    // What each choice of the export dialog offered: the filters' descriptions, or
    // "folder" for the folder picker.
    std::vector<QStringList> offered;
    std::vector<std::string> cursor_log;  // "wait" or "arrow", with the shape shown after it
    int update_dialog_openings = 0;

    ScriptedUi() {
        set_message_presenter([this](QWidget* owner, const QString& text, MessageIcon icon) {
            boxes.push_back({owner, text, icon});
        });
        set_file_chooser([this](QWidget* owner) -> std::optional<QString> {
            chooser_owners.push_back(owner);
            if (choices.empty()) return std::nullopt;
            auto choice = choices.front();
            choices.pop_front();
            return choice;
        });
        set_export_file_chooser([this](QWidget* owner, std::span<const FileFilter> filters) {
            QStringList descriptions;
            for (const FileFilter& filter : filters)
                descriptions << QString::fromLatin1(filter.description.data(), qsizetype(filter.description.size()));
            offered.push_back(descriptions);
            return file_chooser()(owner);
        });
        set_folder_chooser([this](QWidget* owner) {
            offered.push_back({"folder"});
            return file_chooser()(owner);
        });
    }

    void set_cursor(CursorShape shape) override {
        QtUi::set_cursor(shape);
        const QCursor* shown = QApplication::overrideCursor();
        std::string entry = shape == CursorShape::wait ? "wait" : "arrow";
        entry += shown && shown->shape() == Qt::WaitCursor ? "/hourglass" : "/normal";
        cursor_log.push_back(entry);
    }

    void run_update_dialog() override {
        ++update_dialog_openings;
        QtUi::run_update_dialog();
    }

    QString main_text(int id) { return main_dialog().control_text(id); }
    void set_main_text(int id, const QString& text) { main_dialog().set_control_text(id, text); }
    void click_main(int id) {
        auto* button = qobject_cast<QAbstractButton*>(main_dialog().control(id));
        QVERIFY2(button, qPrintable(QString("no button %1").arg(id)));
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

// Runs action on the update dialog once it is open, showing and active (so that its focus
// is set), from inside its modal loop. The action is expected to close the dialog;
// *left_open tells whether the dialog was still showing right after it, and such a dialog
// is closed at once, so a fault can neither hang a test nor make it wait. The polling timer
// is tied to the main dialog, so none outlives the test that set it. A dialog that shows
// but never becomes active gets the action after about five seconds of polling, where
// the action's own checks then fail instead of the test hanging.
inline void when_update_dialog_opens(QtUi& ui, std::function<void(UpdateDialog&)> action,
                                     bool* left_open = nullptr, int polls = 0) {
    UpdateDialog* dialog = ui.update_dialog();
    const bool showing = dialog && dialog->isVisible();
    if (!showing || (!dialog->isActiveWindow() && polls < 500)) {
        QTimer::singleShot(10, &ui.main_dialog(), [&ui, action, left_open, polls] {
            when_update_dialog_opens(ui, action, left_open, polls + 1);
        });
        return;
    }
    action(*dialog);
    QPointer<UpdateDialog> after(dialog);
    const bool still_open = after && after->isVisible();
    if (left_open) *left_open = still_open;
    if (still_open) after->close();
}

inline void click(TableDialog& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(dialog.control(id));
    QVERIFY2(button, qPrintable(QString("no button %1").arg(id)));
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace quorvel::qt::testing
