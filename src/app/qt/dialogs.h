// The Qt window program: the dialogs built from their layout tables, and the Ui port.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "app/dialog_layout.h"
#include "platform/ui.h"

class QAction;
class QFileDialog;
class QMenu;
class QMessageBox;
class QPushButton;

namespace quorvel::qt {

// Asks the user for an existing file; nothing when the user cancels.
using FileChooser = std::function<std::optional<QString>(QWidget* owner)>;
// Asks the user for an existing file, offering filters with the first one preselected.
using FilteredFileChooser =
    std::function<std::optional<QString>(QWidget* owner, std::span<const FileFilter> filters)>;
// Asks the user for an existing folder; nothing when the user cancels.
using FolderChooser = std::function<std::optional<QString>(QWidget* owner)>;
// Shows a message box owned by owner and returns when it has been dismissed. The text is
// the core's, line breaks as "\r\n".
using MessagePresenter = std::function<void(QWidget* owner, const QString& text, MessageIcon icon)>;

// The file-open dialog of the browse buttons, configured but not shown.
std::unique_ptr<QFileDialog> make_open_file_dialog(QWidget* owner);
std::optional<QString> choose_file(QWidget* owner);
// The same with other filters, as the export dialog's browse buttons offer them.
std::unique_ptr<QFileDialog> make_open_file_dialog(QWidget* owner, std::span<const FileFilter> filters);
std::optional<QString> choose_file(QWidget* owner, std::span<const FileFilter> filters);
// The folder picker of the export dialog's output folder, configured but not shown.
std::unique_ptr<QFileDialog> make_folder_dialog(QWidget* owner);
std::optional<QString> choose_folder(QWidget* owner);
// The box that present_message_box shows, configured but not shown.
std::unique_ptr<QMessageBox> make_message_box(QWidget* owner, const QString& text, MessageIcon icon);
void present_message_box(QWidget* owner, const QString& text, MessageIcon icon);

// Image resources by number; a null image or icon when one is missing.
QIcon load_icon(int resource_id);
// The logo with the colour of its top-left pixel turned into face, so it sits on the dialog.
QImage load_logo(const QColor& face);

// A dialog whose controls come from a layout table. Each control's object name is its id.
class TableDialog : public QDialog {
public:
    TableDialog(const DialogTemplate& layout, QWidget* parent, Qt::WindowFlags flags);

    const DialogTemplate& dialog_template() const { return template_; }
    DialogBaseUnits base_units() const { return base_; }
    // The first control with the id, or null.
    QWidget* control(int id) const;
    QString control_text(int id) const;
    void set_control_text(int id, const QString& text);

protected:
    // Enter presses the focused push button, else the default button if there is one;
    // Escape closes, as the close box does.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Files dragged onto the dialog, its fields included, fill what drop_fills says; a drop
    // never presses a button.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void command(int id) = 0;

private:
    // Answers a drag or drop of local files at offset + the event's position; false for
    // any other event, which is left to its receiver.
    bool take_file_drag(QEvent* event, QPoint offset);

    const DialogTemplate& template_;
    DialogBaseUnits base_{};
    QPushButton* default_button_ = nullptr;
};

class QtUi;

class MainDialog : public TableDialog {
public:
    explicit MainDialog(QtUi& ui);

    // The menu of a right click on the dialog's background, and its one entry, which opens
    // the dialog that converts for other receivers (Ctrl+E as well).
    QMenu* context_menu() const { return context_menu_; }
    QAction* export_action() const { return export_action_; }

protected:
    void command(int id) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtUi& ui_;
    QMenu* context_menu_ = nullptr;
    QAction* export_action_ = nullptr;
};

class UpdateDialog : public TableDialog {
public:
    UpdateDialog(QtUi& ui, QWidget* owner);

protected:
    void command(int id) override;

private:
    QtUi& ui_;
};

// Convert for other receivers (dialog 800). Built once: what the user typed and chose stays
// until the program ends.
class ExportDialog : public TableDialog {
public:
    ExportDialog(QtUi& ui, QWidget* owner);

protected:
    void command(int id) override;

private:
    // The M3U host field and its label, enabled for that format alone.
    void enable_host_field();

    QtUi& ui_;
};

// Fills field browse_id - 1 with the chosen file and, where the dialog has one, field
// browse_id + 2 with the proposed output name. A cancelled choice changes nothing.
void browse_for_input(TableDialog& dialog, int browse_id, const FileChooser& choose);
// Asks for the file or folder of one of the export dialog's browse buttons and writes what
// export_browse_fills says. A cancelled choice changes nothing.
void browse_for_export(TableDialog& dialog, int browse_id, const FilteredFileChooser& choose_file,
                       const FolderChooser& choose_folder);

class QtUi : public Ui {
public:
    QtUi();
    ~QtUi() override;

    void set_file_chooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    void set_message_presenter(MessagePresenter presenter) { presenter_ = std::move(presenter); }
    void set_export_file_chooser(FilteredFileChooser chooser) { export_chooser_ = std::move(chooser); }
    void set_folder_chooser(FolderChooser chooser) { folder_chooser_ = std::move(chooser); }
    const FileChooser& file_chooser() const { return chooser_; }
    const FilteredFileChooser& export_file_chooser() const { return export_chooser_; }
    const FolderChooser& folder_chooser() const { return folder_chooser_; }

    MainDialog& main_dialog() { return *main_; }
    // The open update dialog, or null.
    UpdateDialog* update_dialog() { return update_; }
    // The export dialog, null until it was first opened; it is hidden, not destroyed, when
    // closed.
    ExportDialog* export_dialog() { return export_; }
    // Shows the export dialog, modal to the main dialog, and returns at once.
    void open_export_dialog();

    // Shows the main dialog modally until it is closed; the program's exit code.
    int run();

    std::string field_text(Window window, int control_id) override;
    void set_field_text(Window window, int control_id, std::string_view text) override;
    void show_message(std::string_view text, MessageIcon icon) override;
    void set_cursor(CursorShape shape) override;
    void run_update_dialog() override;
    void write_diagnostic(std::string_view line) override;

private:
    TableDialog* window(Window which);
    QWidget* message_owner();
    void drop_wait_cursor();

    FileChooser chooser_;
    FilteredFileChooser export_chooser_;
    FolderChooser folder_chooser_;
    MessagePresenter presenter_;
    std::unique_ptr<MainDialog> main_;
    UpdateDialog* update_ = nullptr;
    ExportDialog* export_ = nullptr;  // a child of the main dialog, which deletes it
    bool waiting_ = false;
    QElapsedTimer repaint_clock_;
};

}  // namespace quorvel::qt
