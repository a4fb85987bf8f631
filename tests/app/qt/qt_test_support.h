// Shared pieces of the window tests: a Ui whose boxes and file choices are scripted.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/qt/dialogs.h"

namespace quorvel::qt::testing {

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
