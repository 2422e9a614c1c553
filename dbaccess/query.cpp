/*
 * Runs the statement once on open() and keeps all its rows in rows_, with current_ as the cursor:
 * 0 on the first row, -1 when there is none.
 */
#include "dbaccess/query.h"

#include "dbaccess/error.h"

namespace db {

Query::Query(Connection& connection, QString name, QString text)
    : Statement(connection, std::move(name), std::move(text))
{
}

void Query::open()
{
    if (open_)
        return;
    rows_ = connection().queryRows(renderedText(), name());
    open_ = true;
    current_ = rows_.rowCount() > 0 ? 0 : -1;
    eof_ = current_ < 0;
}

void Query::close()
{
    open_ = false;
    rows_ = {};
    current_ = -1;
    eof_ = true;
}

void Query::reopen()
{
    close();
    open();
}

int Query::rowCount() const
{
    return open_ ? rows_.rowCount() : 0;
}

void Query::first()
{
    current_ = rowCount() > 0 ? 0 : -1;
    eof_ = current_ < 0;
}

// On the last row current_ stays there and only eof_ is set, so field() still reads that row after
// atEnd() turns true.
void Query::next()
{
    if (current_ + 1 < rowCount())
        ++current_;
    else
        eof_ = true;
}

bool Query::atEnd() const
{
    return rowCount() == 0 || eof_;
}

int Query::columnIndex(const QString& name) const
{
    const QList<Column>& columns = rows_.columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Value Query::field(const QString& name) const
{
    const int column = columnIndex(name);
    // An unknown name throws even when there is no current row; a known one with no current row,
    // or on a closed query, gives a null Value.
    if (column < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name), this->name());
    if (current_ < 0 || current_ >= rowCount())
        return {};
    return value(current_, column);
}

Value Query::value(int row, int column) const
{
    return rows_.value(row, column);
}

} // namespace db
