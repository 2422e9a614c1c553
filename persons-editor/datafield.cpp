#include "persons-editor/datafield.h"

#include "dbaccess/errorreporter.h"
#include "persons-editor/fieldtext.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace persons {

DataField::DataField(db::Query& query, QString column, QWidget* parent)
    : QLineEdit(parent), query_(query), column_(std::move(column))
{
    new ColumnInput([this] { return resultColumn(); }, this);
    connect(this, &QLineEdit::textEdited, this, &DataField::beginEdit);
    connect(&query_, &db::Query::rowsReset, this, &DataField::refresh);
    connect(&query_, &db::Query::currentRowChanged, this, &DataField::refresh);
    connect(&query_, &db::Query::rowChanged, this, [this](int row) {
        if (row == query_.currentRow())
            refresh();
    });
    refresh();
}

const db::Column* DataField::resultColumn() const
{
    const int c = query_.columnIndex(column_);
    return c < 0 ? nullptr : &query_.columns().at(c);
}

QString DataField::storedText() const
{
    const int row = query_.currentRow();
    const int c = query_.columnIndex(column_);
    return row >= 0 && c >= 0 ? query_.value(row, c).displayText() : QString();
}

void DataField::refresh()
{
    // A closed query has nothing to change: the field takes no typing then.
    setReadOnly(!query_.isOpen());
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
    db::ErrorReporter::instance().guard([&] { query_.editRow(); });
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
    const db::Column* column = resultColumn();
    if (!column) // the query reports the missing column (or the closed dataset)
        query_.setField(column_, {});
    query_.setField(column_, valueFromText(*column, text()));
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
    if (!db::ErrorReporter::instance().guard([this] { updateRecord(); })) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}

} // namespace persons
