// The Qt window program: the dialogs built from their layout tables, and the Ui port.
#include "app/qt/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStringList>
#include <QTextLayout>
#include <QUrl>

#include <cstdio>
#include <limits>

#include "app/drop.h"
#include "app/output_name.h"
#include "dispatch/conversion.h"
#include "convert/messages.h"
#include "revision/tsid_resolver.h"
#include "receivers/receiver_conversion.h"

namespace quorvel::qt {

namespace {

QString to_qstring(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string to_local(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Qt reads the patterns between the parentheses as a list separated by spaces, where the
// Windows file dialog separates them with semicolons.
QString name_filter(const FileFilter& filter) {
    QString text = to_qstring(filter.description);
    const qsizetype open = text.lastIndexOf(u'(');
    if (open >= 0) text.replace(open, text.size() - open, text.mid(open).replace(u';', u' '));
    return text;
}

QString resource_path(int resource_id) {
    switch (resource_id) {
    case app_icon_id: return QStringLiteral(":/quorvel/app242.ico");
    case browse_icon_id: return QStringLiteral(":/quorvel/browse243.ico");
    case convert_icon_id: return QStringLiteral(":/quorvel/convert244.ico");
    case logo_bitmap_id: return QStringLiteral(":/quorvel/logo111.bmp");
    default: return {};
    }
}

// Sized in pixels from the screen's logical resolution, as Windows sizes a dialog font, so
// the dialog units (and with them the whole layout) follow the font.
QFont dialog_font(const DialogTemplate& layout) {
    QFont font(to_qstring(layout.font_face));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
    font.setPixelSize(mul_div(layout.font_points, dpi, 72));
    return font;
}

// Lines one font height apart, as Windows lays out static text; the height they take.
int lay_out_wrapped(QTextLayout& layout, int width, int line_height) {
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line_height;
    }
    layout.endLayout();
    return y;
}

// Static text with room for more than one line wraps at word boundaries. QLabel would put
// the font's leading above every line, which pushes the last line of a control sized in
// dialog units out of it.
class WrappedLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override {
        QTextLayout layout(shown_text(), font());
        return lay_out_wrapped(layout, width, fontMetrics().height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        painter.setPen(palette().color(foregroundRole()));
        QTextLayout layout(shown_text(), font(), this);
        const QRect area = contentsRect();
        lay_out_wrapped(layout, area.width(), fontMetrics().height());
        layout.draw(&painter, area.topLeft());
    }

private:
    QString shown_text() const { return QString(text()).replace(u'\n', QChar::LineSeparator); }
};

// The status line: one line that ends in an ellipsis where its text is wider than the
// field, the whole text then in its tooltip. The field keeps its place and size, and its
// text stays whole for whoever reads it.
class EllipsisLabel : public QLabel {
public:
    using QLabel::QLabel;

    void set_whole_text(const QString& text) {
        setText(text);
        setToolTip(shown_text() == text ? QString() : text);
    }

    // What fits where QLabel would place it.
    QString shown_text() const {
        return fontMetrics().elidedText(text(), Qt::ElideRight, text_area().width());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        style()->drawItemText(&painter, text_area(), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine), palette(),
                              isEnabled(), shown_text(), foregroundRole());
    }
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        set_whole_text(text());
    }

private:
    // A framed label indents its text by half an x, from the top as from the left.
    QRect text_area() const {
        const int indent = frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0;
        return contentsRect().adjusted(indent, indent, 0, 0);
    }
};

QWidget* make_control(const ControlTemplate& c, QWidget* parent) {
    const QString text = to_qstring(c.text);
    QWidget* widget = nullptr;
    switch (c.kind) {
    case ControlKind::group_box:
        widget = new QGroupBox(text, parent);
        break;
    case ControlKind::label:
    case ControlKind::sunken_label: {
        // A line of the dialog font is 8 units high.
        QLabel* label = nullptr;
        if (c.kind == ControlKind::sunken_label) label = new EllipsisLabel(text, parent);
        else if (c.height >= 16) label = new WrappedLabel(text, parent);
        else label = new QLabel(text, parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(c.height >= 16);
        if (c.kind == ControlKind::sunken_label) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        widget = label;
        break;
    }
    case ControlKind::edit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setMaxLength(std::numeric_limits<int>::max());
        widget = edit;
        break;
    }
    case ControlKind::drop_down:
        // Not editable: the user can only choose one of the items its dialog gives it.
        widget = new QComboBox(parent);
        break;
    case ControlKind::icon_button:
    case ControlKind::push_button:
    case ControlKind::default_button: {
        auto* button = new QPushButton(text, parent);
        // Enter is handled by the dialog itself, the way the Windows dialog manager does.
        button->setAutoDefault(false);
        if (c.icon != 0) {
            button->setIcon(load_icon(c.icon));
            button->setIconSize(QSize(16, 16));
        }
        widget = button;
        break;
    }
    }
    widget->setObjectName(QString::number(c.id));
    widget->setFocusPolicy(c.tab_stop ? Qt::StrongFocus : Qt::NoFocus);
    return widget;
}

// The local files and folders a drag carries, named the way the file dialog names them;
// other URLs are not files we can read.
std::vector<DroppedItem> dropped_items(const QMimeData* data) {
    std::vector<DroppedItem> items;
    if (!data || !data->hasUrls()) return items;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        items.push_back({to_local(QDir::toNativeSeparators(path)), QFileInfo(path).isDir()});
    }
    return items;
}

}  // namespace

std::unique_ptr<QFileDialog> make_open_file_dialog(QWidget* owner) {
    return make_open_file_dialog(owner, open_dialog_filters);
}

std::unique_ptr<QFileDialog> make_open_file_dialog(QWidget* owner, std::span<const FileFilter> filters_shown) {
    auto dialog = std::make_unique<QFileDialog>(owner, to_qstring(open_dialog_title));
    // Qt takes the patterns from the parentheses of each description; matched without
    // regard to case, "dvb files (*.dvb)" also lists SAT.DVB, as on Windows.
    QStringList filters;
    for (const FileFilter& filter : filters_shown) filters << name_filter(filter);
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

namespace {

std::optional<QString> run_file_dialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(files.first());
}

}  // namespace

std::optional<QString> choose_file(QWidget* owner) { return run_file_dialog(*make_open_file_dialog(owner)); }

std::optional<QString> choose_file(QWidget* owner, std::span<const FileFilter> filters) {
    return run_file_dialog(*make_open_file_dialog(owner, filters));
}

std::unique_ptr<QFileDialog> make_folder_dialog(QWidget* owner) {
    auto dialog = std::make_unique<QFileDialog>(owner, to_qstring(open_dialog_title));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

std::optional<QString> choose_folder(QWidget* owner) { return run_file_dialog(*make_folder_dialog(owner)); }

std::unique_ptr<QMessageBox> make_message_box(QWidget* owner, const QString& text, MessageIcon icon) {
    // The texts break lines the Windows way; a label shows a lone "\r" as a glyph.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto box = std::make_unique<QMessageBox>(icon == MessageIcon::error ? QMessageBox::Critical
                                                                        : QMessageBox::Information,
                                             to_qstring(messages::title), shown, QMessageBox::Ok, owner);
    box->setTextFormat(Qt::PlainText);
    return box;
}

void present_message_box(QWidget* owner, const QString& text, MessageIcon icon) {
    make_message_box(owner, text, icon)->exec();
}

QIcon load_icon(int resource_id) {
    const QString path = resource_path(resource_id);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QImage load_logo(const QColor& face) {
    QImage logo(resource_path(logo_bitmap_id));
    if (logo.isNull()) return logo;
    logo = logo.convertToFormat(QImage::Format_RGB32);
    const QRgb background = logo.pixel(0, 0);
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            if (logo.pixel(x, y) == background) logo.setPixel(x, y, face.rgb());
    return logo;
}

TableDialog::TableDialog(const DialogTemplate& layout, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), template_(layout) {
    setObjectName(QString::number(layout.id));
    setWindowTitle(to_qstring(layout.caption));
    setFont(dialog_font(layout));

    const QFontMetrics metrics(font());
    base_ = dialog_base_units(
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
        metrics.height());

    QWidget* previous_stop = nullptr;
    for (const ControlTemplate& c : layout.controls) {
        QWidget* widget = make_control(c, this);
        // A drop-down's height in the table reaches over its open list; closed, it is a field.
        const int height = c.kind == ControlKind::drop_down ? drop_down_closed_height : c.height;
        widget->setGeometry(dialog_x_to_pixels(c.x, base_), dialog_y_to_pixels(c.y, base_),
                            dialog_x_to_pixels(c.width, base_), dialog_y_to_pixels(height, base_));
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            const int id = c.id;
            connect(button, &QPushButton::clicked, this, [this, id] { command(id); });
            if (c.kind == ControlKind::default_button) {
                button->setDefault(true);
                default_button_ = button;
            }
        }
        if (c.tab_stop) {
            if (previous_stop) setTabOrder(previous_stop, widget);
            previous_stop = widget;
        }
    }
    setFixedSize(dialog_x_to_pixels(layout.width, base_), dialog_y_to_pixels(layout.height, base_));

    setAcceptDrops(true);
    // A field takes dragged text itself but would paste a dragged file's URL as text; the
    // filter hands files to the dialog, which knows the row they belong to.
    for (QLineEdit* field : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) field->installEventFilter(this);
}

bool TableDialog::take_file_drag(QEvent* event, QPoint offset) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drag = static_cast<QDropEvent*>(event);
    const std::vector<DroppedItem> items = dropped_items(drag->mimeData());
    if (items.empty()) return false;

    // Entering is always welcome: the drag may still move on to a row that takes it.
    std::vector<FieldFill> fills;
    if (type != QEvent::DragEnter) {
        const QPoint at = offset + drag->position().toPoint();
        fills = drop_fills(template_.id, at.x(), at.y(), base_, items,
                           to_local(control_text(export_folder_field_id)));
        if (fills.empty()) {
            drag->ignore();
            return true;
        }
    }
    // We only read the names; a file manager must never take the drop for a move.
    if (drag->possibleActions() & Qt::CopyAction) drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (type == QEvent::Drop)
        for (const FieldFill& fill : fills) set_control_text(fill.field, to_qstring(fill.text));
    return true;
}

void TableDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!take_file_drag(event, QPoint())) event->ignore();
}

void TableDialog::dragMoveEvent(QDragMoveEvent* event) {
    if (!take_file_drag(event, QPoint())) event->ignore();
}

void TableDialog::dropEvent(QDropEvent* event) {
    if (!take_file_drag(event, QPoint())) event->ignore();
}

bool TableDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && field->parentWidget() == this && take_file_drag(event, field->pos())) return true;
    return QDialog::eventFilter(watched, event);
}

void TableDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The frame is known only once the window exists; centre the window with it.
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QWidget* TableDialog::control(int id) const {
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QString TableDialog::control_text(int id) const {
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* list = qobject_cast<QComboBox*>(widget)) return list->currentText();
    if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
    return {};
}

void TableDialog::set_control_text(int id, const QString& text) {
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(text);
    else if (auto* status = dynamic_cast<EllipsisLabel*>(widget)) status->set_whole_text(text);
    else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
    else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        // A text that names no item chooses nothing, as the Windows drop-down list does.
        const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) list->setCurrentIndex(index);
    }
    else if (auto* button = qobject_cast<QPushButton*>(widget)) button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(widget)) box->setTitle(text);
}

void TableDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) focused->click();
        else if (default_button_) default_button_->click();
        event->accept();
        return;
    case Qt::Key_Escape:
        event->accept();
        close();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

MainDialog::MainDialog(QtUi& ui)
    : TableDialog(main_dialog_template(), nullptr,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui_(ui) {
    setWindowIcon(load_icon(app_icon_id));
    set_control_text(status_line_id, QString());

    // The Windows program puts the entry into the system menu; here the window manager
    // owns that menu, so a right click on the dialog offers it instead. The action belongs
    // to the dialog as well, so its shortcut works while the menu is closed.
    export_action_ = new QAction(to_qstring(convert_menu_text), this);
    export_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    export_action_->setShortcutContext(Qt::WindowShortcut);
    connect(export_action_, &QAction::triggered, this, [this] { ui_.open_export_dialog(); });
    addAction(export_action_);
    context_menu_ = new QMenu(this);
    context_menu_->addAction(export_action_);
    for (QLineEdit* field : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) field->installEventFilter(this);
}

// Linux desktops bind Ctrl+E in a field to "end of line", and a field that claims a key
// keeps it from the shortcut. The dialog's shortcut comes first, as an accelerator does on
// Windows.
bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()) == export_action_->shortcut()) {
        event->ignore();
        return true;
    }
    return TableDialog::eventFilter(watched, event);
}

// Fields keep their own menu; a right click anywhere else (labels, buttons, the group
// boxes and the background pass it up) ends here.
void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
    context_menu_->popup(event->globalPos());
    event->accept();
}

void MainDialog::command(int id) {
    if (is_browse_button(id)) browse_for_input(*this, id, ui_.file_chooser());
    else if (is_convert_button(id)) run_conversion(ui_, id);
}

void MainDialog::paintEvent(QPaintEvent* event) {
    TableDialog::paintEvent(event);
    const std::optional<PixelPoint> place = logo_place(base_units(), width(), height());
    if (!place) return;
    const QImage logo = load_logo(palette().color(QPalette::Window));
    if (logo.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(place->x, place->y), logo);
}

UpdateDialog::UpdateDialog(QtUi& ui, QWidget* owner)
    : TableDialog(update_dialog_template(), owner,
                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui_(ui) {}

void UpdateDialog::command(int id) {
    switch (id) {
    case update_button:
        start_tsid_update(ui_);
        close();
        break;
    case cancel_button:
        close();
        break;
    case update_browse_button:
        browse_for_input(*this, id, ui_.file_chooser());
        break;
    default:
        break;
    }
}

ExportDialog::ExportDialog(QtUi& ui, QWidget* owner)
    : TableDialog(export_dialog_template(), owner,
                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui_(ui) {
    setModal(true);
    auto* formats = static_cast<QComboBox*>(control(export_target_field_id));
    for (const ReceiverFormat& format : receiver_formats) formats->addItem(to_qstring(format.item));
    formats->setCurrentIndex(0);
    // The host used last, kept between runs.
    const QSettings settings(to_qstring(settings_name), to_qstring(settings_name));
    set_control_text(export_host_field_id, settings.value(to_qstring(host_setting)).toString());
    QObject::connect(formats, &QComboBox::currentIndexChanged, this, [this] { enable_host_field(); });
    enable_host_field();
}

void ExportDialog::enable_host_field() {
    const bool takes_host = export_format_takes_host(to_local(control_text(export_target_field_id)));
    for (const int id : {export_host_label_id, export_host_field_id})
        if (QWidget* widget = control(id)) widget->setEnabled(takes_host);
}

void ExportDialog::command(int id) {
    switch (id) {
    case convert_button:
        // The dialog stays open: the user may convert the same list for another box.
        run_receiver_conversion(ui_);
        if (export_format_takes_host(to_local(control_text(export_target_field_id)))) {
            QSettings settings(to_qstring(settings_name), to_qstring(settings_name));
            settings.setValue(to_qstring(host_setting), control_text(export_host_field_id));
        }
        break;
    case close_button:
        close();
        break;
    case export_input_browse:
    case export_satellites_browse:
    case export_bouquets_browse:
    case export_folder_browse:
        browse_for_export(*this, id, ui_.export_file_chooser(), ui_.folder_chooser());
        break;
    default:
        break;
    }
}

void browse_for_export(TableDialog& dialog, int browse_id, const FilteredFileChooser& choose_file,
                       const FolderChooser& choose_folder) {
    std::optional<QString> path;
    if (browse_id == export_folder_browse) {
        if (choose_folder) path = choose_folder(&dialog);
    } else if (choose_file) {
        if (browse_id == export_input_browse) path = choose_file(&dialog, export_input_filters);
        else path = choose_file(&dialog, export_xml_filters);
    }
    if (!path) return;
    const std::string folder = to_local(dialog.control_text(export_folder_field_id));
    const bool is_folder = browse_id == export_input_browse && QFileInfo(*path).isDir();
    for (const FieldFill& fill : export_browse_fills(browse_id, to_local(*path), folder, is_folder))
        dialog.set_control_text(fill.field, to_qstring(fill.text));
}

void browse_for_input(TableDialog& dialog, int browse_id, const FileChooser& choose) {
    if (!choose) return;
    const std::optional<QString> path = choose(&dialog);
    if (!path) return;
    dialog.set_control_text(browse_id - 1, *path);
    if (auto name = derive_output_name(path->toLocal8Bit().toStdString(), browse_id))
        dialog.set_control_text(browse_id + 2, to_qstring(*name));
}

QtUi::QtUi()
    : chooser_([](QWidget* owner) { return choose_file(owner); }),
      export_chooser_([](QWidget* owner, std::span<const FileFilter> filters) { return choose_file(owner, filters); }),
      folder_chooser_(choose_folder),
      presenter_(present_message_box),
      main_(std::make_unique<MainDialog>(*this)) {}

QtUi::~QtUi() {
    if (waiting_) QApplication::restoreOverrideCursor();
}

int QtUi::run() {
    main_->exec();
    return 1;
}

void QtUi::open_export_dialog() {
    if (!export_) export_ = new ExportDialog(*this, main_.get());
    export_->show();
}

TableDialog* QtUi::window(Window which) {
    switch (which) {
    case Window::main_dialog: return main_.get();
    case Window::update_dialog: return update_;
    case Window::export_dialog: return export_ && export_->isVisible() ? export_ : nullptr;
    }
    return nullptr;
}

// Boxes belong to the dialog the user works in; while the export dialog is open, the main
// dialog takes no input.
QWidget* QtUi::message_owner() {
    if (TableDialog* exporting = window(Window::export_dialog)) return exporting;
    return main_.get();
}

std::string QtUi::field_text(Window which, int control_id) {
    TableDialog* dialog = window(which);
    return dialog ? dialog->control_text(control_id).toLocal8Bit().toStdString() : std::string();
}

void QtUi::set_field_text(Window which, int control_id, std::string_view text) {
    if (TableDialog* dialog = window(which)) {
        dialog->set_control_text(control_id, to_qstring(text));
        // A conversion runs inside a button's command, so nothing is painted until it
        // ends; progress texts are painted at once, but not more often than the eye sees,
        // because the tsid search writes several per line.
        if (QWidget* control = dialog->control(control_id)) {
            if (!repaint_clock_.isValid() || repaint_clock_.elapsed() >= 40) {
                control->repaint();
                repaint_clock_.start();
            } else {
                control->update();
            }
        }
    }
}

// A modal box or dialog shows the normal cursor, as the Windows dialog manager does once
// the mouse moves; the core sets the wait cursor again where it wants it.
void QtUi::drop_wait_cursor() {
    if (waiting_) QApplication::restoreOverrideCursor();
    waiting_ = false;
}

void QtUi::show_message(std::string_view text, MessageIcon icon) {
    drop_wait_cursor();
    presenter_(message_owner(), to_qstring(text), icon);
}

void QtUi::set_cursor(CursorShape shape) {
    if (shape == CursorShape::wait && !waiting_) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (shape == CursorShape::arrow && waiting_) QApplication::restoreOverrideCursor();
    waiting_ = shape == CursorShape::wait;
}

void QtUi::run_update_dialog() {
    drop_wait_cursor();
    UpdateDialog dialog(*this, main_.get());
    update_ = &dialog;
    dialog.exec();
    update_ = nullptr;
}

void QtUi::write_diagnostic(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace quorvel::qt
