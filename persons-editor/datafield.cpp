#include "persons-editor/datafield.h"

#include "desktop/errorreporter.h"
#include "persons-editor/fieldtext.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace persons {

DataField::DataField(PersonsModel& model, QString column, QWidget* parent)
    : QLineEdit(parent), model_(model), column_(std::move(column))
{
    new ColumnInput([this] { return model_.column(column_); }, model_.label(column_), this);
    connect(this, &QLineEdit::textEdited, this, &DataField::beginEdit);
    connect(&model_, &QAbstractItemModel::modelReset, this, &DataField::refresh);
    connect(&model_, &PersonsModel::currentRowChanged, this, &DataField::refresh);
    connect(&model_, &QAbstractItemModel::dataChanged, this, &DataField::rowsChanged);
    refresh();
}

void DataField::rowsChanged(const QModelIndex& first, const QModelIndex& last)
{
    const int row = model_.currentRow();
    if (row >= first.row() && row <= last.row())
        refresh();
}

QString DataField::storedText() const
{
    const int row = model_.currentRow();
    const int c = model_.columnIndex(column_);
    return row >= 0 && c >= 0 ? model_.value(row, c).displayText() : QString();
}

void DataField::refresh()
{
    // Rows not read have nothing to change: the field takes no typing then.
    setReadOnly(!model_.isOpen());
    const QString shown = storedText();
    modified_ = false;
    if (text() != shown)
        setText(shown);
}

void DataField::beginEdit()
{
    if (modified_)
        return;
    // Starting the change may start a new row (on a query without rows),
    // which shows that row's empty value here; the typing stays.
    const QString typed = text();
    const int cursor = cursorPosition();
    desktop::ErrorReporter::instance().guard([&] { model_.editRow(); });
    if (text() != typed) {
        const QSignalBlocker quiet(this);
        setText(typed);
        setCursorPosition(cursor);
    }
    modified_ = true;
}

void DataField::updateRecord()
{
    if (!modified_)
        return;
    // Typing taken back to what the row holds changes nothing: a new row's
    // field typed into and emptied again is still left to the server's default.
    if (text() == storedText()) {
        refresh();
        return;
    }
    model_.setFieldText(column_, text());
    refresh();
}

void DataField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit enterPressed();
        break;
    case Qt::Key_Escape:
        refresh();
        selectAll();
        event->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void DataField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Focus lost to another window, a message box or a menu is no leaving.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!modified_)
        return;
    if (!desktop::ErrorReporter::instance().guard([this] { updateRecord(); })) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}

} // namespace persons
