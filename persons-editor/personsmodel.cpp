/*
 * Adapts a CachedRows holding one query's result to a Qt table model. Reads run through onSession,
 * which reconnects and repeats the work once on a lost connection; saves go through a
 * SessionWriter and are not repeated. Shown columns map to result columns by field name, so a
 * shown column missing from the result yields no data. CachedRows reports its changes through the
 * Listener overrides, which become resets, dataChanged and vertical header updates for the row
 * indicator.
 */
#include "persons-editor/personsmodel.h"

#include "desktop/errorreporter.h"
#include "persons-editor/fieldtext.h"

namespace persons {

// Sends a save's statements on the window's session, under the query's name.
class PersonsModel::SessionWriter : public ChangeWriter {
public:
    SessionWriter(db::Connection& connection, const QString& holder) : connection_(connection), holder_(holder) { }

    quint64 execute(const QString& statement) override { return connection_.execute(statement, holder_); }
    quint64 lastInsertId() override { return connection_.lastInsertId(); }
    db::ResultSet query(const QString& statement) override { return connection_.query(statement, holder_); }
    QString quote(const QString& text) override { return connection_.quote(text); }

private:
    db::Connection& connection_;
    // Refers to the string the constructor got; here that is the model's holder_, which outlives
    // each writer built on the stack.
    const QString& holder_;
};

PersonsModel::PersonsModel(db::Connection& connection, const QString& holder, const QString& statement,
                           QList<ShownColumn> columns, QObject* parent)
    : QAbstractTableModel(parent),
      connection_(connection),
      holder_(holder),
      query_(connection, holder, statement),
      rows_(holder),
      columns_(std::move(columns))
{
    rows_.setListener(this);
}

QString PersonsModel::connectAgain()
{
    // Closing first makes connect() start a fresh session. A failure comes back as text, not
    // thrown, so callers can fold it into their own error.
    connection_.close();
    try {
        connection_.connect();
        return {};
    } catch (const db::Error& e) {
        return e.text();
    }
}

template <typename Work> void PersonsModel::onSession(Work work)
{
    try {
        work();
    } catch (const db::ConnectionLost& e) {
        const QString failure = connectAgain();
        if (failure.isEmpty()) {
            // A second ConnectionLost is not caught here and goes to the caller.
            work(); // a read, so it may go again
            return;
        }
        // Keeps the lost connection's code, statement and holder, so the report points at the
        // statement that failed.
        throw db::Error(QStringLiteral("The connection to the server was lost (%1), and connecting again failed "
                                       "(%2); try again when the server is back")
                            .arg(e.message(), failure))
            .withCode(e.errorNumber(), e.sqlState())
            .withStatement(e.statement())
            .withStatementHolder(e.statementHolder());
    }
}

void PersonsModel::open()
{
    if (rows_.isOpen())
        return;
    onSession([this] {
        query_.open();
        rows_.load(query_.columns(), query_.rowCount(),
                   [this](int row, int column) { return query_.value(row, column); });
    });
}

void PersonsModel::reopen()
{
    // Drops unsaved changes before rereading through open().
    rows_.clear();
    query_.close();
    open();
}

void PersonsModel::reloadRow()
{
    SessionWriter writer(connection_, holder_);
    // Runs under onSession, so after a reconnect the row is read once more.
    onSession([&] { rows_.reloadRow(writer); });
}

void PersonsModel::saveChanges()
{
    SessionWriter writer(connection_, holder_);
    try {
        rows_.save(writer);
    } catch (SaveStopped& stopped) {
        if (stopped.connectionLost())
            stopped.setReconnectFailure(connectAgain());
        throw;
    }
}

int PersonsModel::resultColumn(int shownColumn) const
{
    if (shownColumn < 0 || shownColumn >= columns_.size())
        return -1;
    return rows_.columnIndex(columns_[shownColumn].field);
}

const db::Column* PersonsModel::column(int shownColumn) const
{
    const int c = resultColumn(shownColumn);
    // Null when the shown column's field is not in the result.
    return c < 0 ? nullptr : &rows_.columns().at(c);
}

const db::Column* PersonsModel::column(const QString& name) const
{
    const int c = rows_.columnIndex(name);
    return c < 0 ? nullptr : &rows_.columns().at(c);
}

db::Value PersonsModel::field(const QString& name) const
{
    const int c = rows_.requireColumn(name);
    const int row = rows_.currentRow();
    // The column must exist (requireColumn); with no current row the value is null.
    return row < 0 ? db::Value() : rows_.value(row, c);
}

QString PersonsModel::label(const QString& name) const
{
    // Case-insensitive; the first match wins, and an unknown name is returned as its own label.
    for (const ShownColumn& c : columns_)
        if (c.field.compare(name, Qt::CaseInsensitive) == 0)
            return c.title;
    return name;
}

int PersonsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_.rowCount();
}

int PersonsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant PersonsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int c = resultColumn(index.column());
    if (c < 0 || index.row() >= rows_.rowCount())
        return {};
    // Display and edit roles give the same text, so an editor starts from what the cell shows, and
    // setText compares against it.
    return rows_.value(index.row(), c).displayText();
}

QVariant PersonsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < columns_.size())
            return columns_[section].title;
        return {};
    }
    if (role == RowStateRole) {
        const bool conflict = rows_.conflict(section) != Conflict::None;
        if (section != rows_.currentRow())
            return conflict ? ConflictRow : OtherRow;
        // A current pending new row shows as CurrentNewRow even when it has a conflict; rows that
        // are not current show only whether they conflict.
        if (rows_.isPendingNewRow(section))
            return CurrentNewRow;
        return conflict ? CurrentConflictRow : CurrentRow;
    }
    return {};
}

Qt::ItemFlags PersonsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is editable; refusal happens in setData.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool PersonsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // db::Error from valueFromText is reported by the guard, which then returns false, so the view
    // keeps the old value.
    return desktop::ErrorReporter::instance().guard([&] { setText(index, value.toString()); });
}

void PersonsModel::setText(const QModelIndex& index, const QString& text)
{
    if (text == data(index, Qt::EditRole).toString())
        return; // an editor closed without a change changes nothing
    const int c = rows_.requireColumn(columns_.at(index.column()).field);
    // The column's label in the message is the grid title of the edited column.
    rows_.setValue(index.row(), c, valueFromText(rows_.columns().at(c), text, label(index.column())));
}

void PersonsModel::setFieldText(const QString& name, const QString& text)
{
    const int c = rows_.requireColumn(name);
    rows_.setValue(rows_.currentRow(), c, valueFromText(rows_.columns().at(c), text, label(name)));
}

// CachedRows tells after the fact; a reset is the one notice that may come
// late, so every change of the row set is passed on as one.
void PersonsModel::rowsWereReset()
{
    beginResetModel();
    endResetModel();
}

void PersonsModel::rowsWereChanged()
{
    // Only with rows, since index(-1, ...) would be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    indicatorChanged();
}

void PersonsModel::rowWasChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    indicatorChanged();
}

void PersonsModel::currentRowWasChanged(int row)
{
    indicatorChanged();
    emit currentRowChanged(row);
}

void PersonsModel::indicatorChanged()
{
    // The row indicator lives in the vertical header, so all its sections are refreshed.
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

} // namespace persons
