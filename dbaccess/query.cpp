#include "dbaccess/query.h"

#include "dbaccess/error.h"

#include <QRegularExpression>

namespace db {
namespace {

const QString closedDataset = QStringLiteral("Cannot perform this operation on a closed dataset");
const QString emptyDataset = QStringLiteral("Cannot perform this operation on an empty dataset");

QString quoteName(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + escaped + QLatin1Char('`');
}

bool looksNumeric(const QString& text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$)"));
    return number.match(text).hasMatch();
}

} // namespace

Query::Query(Connection& connection, QString name, QString text)
    : Statement(connection, std::move(name), std::move(text))
{
}

void Query::open()
{
    if (open_)
        return;
    ResultSet result = connection().query(renderedText());
    columns_ = std::move(result.columns);
    rows_.clear();
    deleted_.clear();
    for (QList<Value>& values : result.rows) {
        Row row;
        row.original = values;
        row.values = std::move(values);
        row.assigned = QBitArray(columns_.size());
        rows_.append(std::move(row));
    }
    open_ = true;
    mode_ = Mode::Browse;
    current_ = rows_.isEmpty() ? -1 : 0;
    eof_ = rows_.isEmpty();
    emit rowsReset();
}

void Query::close()
{
    open_ = false;
    columns_.clear();
    rows_.clear();
    deleted_.clear();
    mode_ = Mode::Browse;
    current_ = -1;
    eof_ = true;
    emit rowsReset();
}

void Query::reopen()
{
    close();
    open();
}

int Query::rowCount() const
{
    return open_ ? static_cast<int>(rows_.size()) : 0;
}

void Query::first()
{
    moveTo(rows_.isEmpty() ? -1 : 0);
    eof_ = rows_.isEmpty();
}

void Query::next()
{
    if (current_ + 1 < rows_.size())
        moveTo(current_ + 1);
    else
        eof_ = true;
}

bool Query::atEnd() const
{
    return !open_ || rows_.isEmpty() || eof_;
}

int Query::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Value Query::field(const QString& name) const
{
    const int column = columnIndex(name);
    if (column < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name), this->name());
    if (current_ < 0 || current_ >= rows_.size())
        return {};
    return rows_[current_].values[column];
}

const Value& Query::value(int row, int column) const
{
    return rows_.at(row).values.at(column);
}

void Query::requireOpen() const
{
    if (!open_)
        throw Error(closedDataset, name());
}

void Query::setCurrent(int row)
{
    if (row == current_)
        return;
    current_ = row;
    emit currentRowChanged(row);
}

void Query::appendRow()
{
    requireOpen();
    settle();
    Row row;
    row.values = QList<Value>(columns_.size());
    row.original = row.values;
    row.assigned = QBitArray(columns_.size());
    row.state = RowState::New;
    rows_.append(row);
    mode_ = Mode::Insert;
    editSnapshot_ = row;
    eof_ = false;
    current_ = static_cast<int>(rows_.size() - 1);
    emit rowsReset();
    emit currentRowChanged(current_);
}

void Query::editRow()
{
    requireOpen();
    if (rows_.isEmpty()) {
        appendRow();
        return;
    }
    if (mode_ != Mode::Browse)
        return;
    mode_ = Mode::Edit;
    editSnapshot_ = rows_[current_];
}

void Query::setField(const QString& name, const Value& value)
{
    requireOpen();
    const int column = columnIndex(name);
    if (column < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name), this->name());
    if (rows_.isEmpty())
        appendRow();
    setValue(current_, column, value);
}

void Query::setValue(int row, int column, const Value& value)
{
    requireOpen();
    if (rows_.isEmpty()) {
        appendRow();
        row = current_;
    }
    moveTo(row);
    editRow();
    Row& r = rows_[current_];
    r.values[column] = value;
    r.assigned.setBit(column);
    emit rowChanged(current_);
}

void Query::deleteRow()
{
    requireOpen();
    if (rows_.isEmpty())
        throw Error(emptyDataset, name());
    Row& row = rows_[current_];
    mode_ = Mode::Browse;
    if (row.state != RowState::New) {
        // A deleted row is found again by what was stored, not by what was typed.
        Row deleted = row;
        deleted.values = deleted.original;
        deleted.queued = ++queueCounter_;
        deleted_.append(std::move(deleted));
    }
    dropCurrentRow();
}

void Query::dropCurrentRow()
{
    rows_.removeAt(current_);
    current_ = rows_.isEmpty() ? -1 : std::min(current_, static_cast<int>(rows_.size() - 1));
    eof_ = rows_.isEmpty();
    emit rowsReset();
    emit currentRowChanged(current_);
}

void Query::moveTo(int row)
{
    if (row == current_)
        return;
    const int pending = current_;
    const bool dropsRow = mode_ == Mode::Insert && !rows_[pending].assigned.count(true);
    settle();
    if (dropsRow && row > pending)
        --row;
    if (row >= rows_.size())
        row = static_cast<int>(rows_.size() - 1);
    eof_ = rows_.isEmpty();
    setCurrent(row);
}

void Query::settle()
{
    post(false);
}

void Query::post(bool keepUntouchedNewRow)
{
    if (mode_ == Mode::Browse)
        return;
    Row& row = rows_[current_];
    if (mode_ == Mode::Insert) {
        mode_ = Mode::Browse;
        if (keepUntouchedNewRow || row.assigned.count(true) > 0) {
            if (!row.queued)
                row.queued = ++queueCounter_;
        } else {
            dropCurrentRow();
        }
        return;
    }
    mode_ = Mode::Browse;
    if (row.values != editSnapshot_.values) {
        if (row.state == RowState::Stored)
            row.state = RowState::Changed;
        if (!row.queued)
            row.queued = ++queueCounter_;
    }
}

void Query::cancel()
{
    if (mode_ == Mode::Browse)
        return;
    if (mode_ == Mode::Insert) {
        mode_ = Mode::Browse;
        dropCurrentRow();
        return;
    }
    mode_ = Mode::Browse;
    rows_[current_] = editSnapshot_;
    emit rowChanged(current_);
}

bool Query::isPendingNewRow(int row) const
{
    return mode_ == Mode::Insert && row == current_;
}

bool Query::isPendingNewRowUntouched() const
{
    return mode_ == Mode::Insert && rows_[current_].assigned.count(true) == 0;
}

bool Query::hasUnappliedChanges() const
{
    if (!deleted_.isEmpty())
        return true;
    for (const Row& row : rows_)
        if (row.queued)
            return true;
    if (mode_ == Mode::Insert)
        return rows_[current_].assigned.count(true) > 0;
    if (mode_ == Mode::Edit)
        return rows_[current_].values != editSnapshot_.values;
    return false;
}

void Query::applyUpdates()
{
    requireOpen();
    post(true);
    // Changes go out in the order they were made. Each one leaves the queue
    // as soon as the server has taken it, so after a failure a second call
    // sends only what is still pending.
    for (;;) {
        Row* next = nullptr;
        bool deletion = false;
        for (Row& row : rows_)
            if (row.queued && (!next || row.queued < next->queued))
                next = &row, deletion = false;
        for (Row& row : deleted_)
            if (row.queued && (!next || row.queued < next->queued))
                next = &row, deletion = true;
        if (!next)
            break;
        send(*next, deletion);
        if (deletion) {
            const qint64 done = next->queued;
            deleted_.removeIf([done](const Row& r) { return r.queued == done; });
        }
    }
    emit rowsReset();
}

QString Query::tableName() const
{
    static const QRegularExpression from(QStringLiteral(R"(\bfrom\s+`?([\w.$]+)`?)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = from.match(text());
    if (!m.hasMatch())
        throw Error(QStringLiteral("The statement names no table to update"), name());
    return m.captured(1);
}

QString Query::columnLiteral(const Value& value, const Column& column) const
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (column.isNumeric()) {
        if (value.kind() == Value::Kind::Whole || value.kind() == Value::Kind::Fractional)
            return value.toText();
        if (value.kind() == Value::Kind::Text && looksNumeric(value.asText()))
            return value.asText().trimmed();
    }
    if (column.isDate()) {
        if (value.kind() == Value::Kind::Date)
            return QLatin1Char('\'') + value.asDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
        if (value.kind() == Value::Kind::DateTime)
            return QLatin1Char('\'') + value.asDateTime().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    }
    if (column.isDateTime() && value.kind() == Value::Kind::Date)
        return QLatin1Char('\'') + value.asDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00'");
    return connection().quote(value.toText());
}

QString Query::keyCondition(const Row& row) const
{
    QStringList parts;
    bool keyed = false;
    for (int i = 0; i < columns_.size(); ++i)
        keyed = keyed || columns_[i].isPrimaryKey();
    for (int i = 0; i < columns_.size(); ++i) {
        if (keyed && !columns_[i].isPrimaryKey())
            continue;
        const Value& v = row.original[i];
        parts.append(v.isNull() ? quoteName(columns_[i].name) + QStringLiteral(" IS NULL")
                                : quoteName(columns_[i].name) + QLatin1Char('=') + columnLiteral(v, columns_[i]));
    }
    // Without a key the first row holding the old values stands for the row.
    return parts.join(QStringLiteral(" AND ")) + (keyed ? QString() : QStringLiteral(" LIMIT 1"));
}

void Query::send(Row& row, bool deletion)
{
    const QString table = quoteName(tableName());
    if (deletion) {
        const quint64 found = connection().execute(
            QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, keyCondition(row)));
        if (found != 1)
            throw Error(QStringLiteral("Update failed. Found %1 records.").arg(found));
        row.queued = 0;
        return;
    }
    if (row.state == RowState::New) {
        QStringList names, values;
        for (int i = 0; i < columns_.size(); ++i) {
            if (row.values[i].isNull())
                continue;
            names.append(quoteName(columns_[i].name));
            values.append(columnLiteral(row.values[i], columns_[i]));
        }
        connection().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].isAutoIncrement() && row.values[i].isNull())
                row.values[i] = Value::whole(static_cast<qint64>(connection().lastInsertId()));
    } else {
        QStringList sets;
        for (int i = 0; i < columns_.size(); ++i)
            if (row.values[i] != row.original[i])
                sets.append(quoteName(columns_[i].name) + QLatin1Char('=') + columnLiteral(row.values[i], columns_[i]));
        if (!sets.isEmpty()) {
            const quint64 found = connection().execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                                           .arg(table, sets.join(QStringLiteral(", ")), keyCondition(row)));
            if (found != 1)
                throw Error(QStringLiteral("Update failed. Found %1 records.").arg(found));
        }
    }
    row.original = row.values;
    row.assigned.fill(false);
    row.state = RowState::Stored;
    row.queued = 0;
}

} // namespace db
