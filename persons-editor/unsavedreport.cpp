/*
 * Turns a save that did not store every person into a message for the operator. A helper resolves
 * row values by column name to show each person as first and last name, else as id, else as a new
 * person, and explains each refusal in the operator's own column words. One report lists the
 * unsaved rows with the reason for each. The other tells why the save stopped (plain text, or a
 * lost connection with or without a reconnect failure), then who was stored and who still waits
 * for the next save.
 */
#include "persons-editor/unsavedreport.h"

#include <QRegularExpression>

namespace persons {
namespace {

// Server errors whose text names what the operator has to know.
const unsigned duplicateEntry = 1062;
const unsigned columnCannotBeNull = 1048;
const unsigned noDefaultValue = 1364;
const unsigned dataTooLong = 1406;

QString quoted(const QString& text, const QString& pattern)
{
    // Gives the first capture group, or an empty text when the message does not match, so an
    // unexpected server wording leaves an empty column name.
    return QRegularExpression(pattern).match(text).captured(1);
}

class Reasons {
public:
    Reasons(const QList<db::Column>& columns, const QHash<QString, QString>& words) : columns_(columns), words_(words)
    {
    }

    QString person(const QList<db::Value>& values) const
    {
        // Trimming drops the space between the names when either is empty, so "Ana" and "" give
        // "Ana", and two empty names fall through to the id.
        QString name = (text(values, "ime") + QLatin1Char(' ') + text(values, "prezime")).trimmed();
        if (name.isEmpty())
            name = text(values, "id").isEmpty() ? QStringLiteral("a new person") : "id " + text(values, "id");
        return name;
    }

    QString persons(const QList<CachedChange>& changes) const
    {
        QStringList names;
        for (const CachedChange& change : changes) {
            switch (change.kind) {
            case CachedChange::New:
                names << person(change.values) + QStringLiteral(" (new)");
                break;
            case CachedChange::Changed:
                names << person(change.values) + QStringLiteral(" (changed)");
                break;
            case CachedChange::Deleted:
                names << person(change.values) + QStringLiteral(" (deleted)");
                break;
            }
        }
        return names.join(QStringLiteral(", "));
    }

    QString why(const UpdateConflict::Row& row) const
    {
        switch (row.conflict) {
        case Conflict::DeletedElsewhere:
            return QStringLiteral("deleted by another user");
        case Conflict::ChangedElsewhere:
            return QStringLiteral("changed by another user");
        case Conflict::Refused:
            return refusal(*row.refusal, row.values);
        default:
            return QStringLiteral("Update failed. Found %1 records").arg(row.found);
        }
    }

private:
    int column(const QString& name) const
    {
        // Names match regardless of case, so a result column spelt "IME" is still found as ime.
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QString text(const QList<db::Value>& values, const char* name) const
    {
        const int i = column(QLatin1String(name));
        // An unknown column or a values list shorter than the columns gives an empty text rather
        // than an out-of-range read.
        return i < 0 || i >= values.size() ? QString() : values[i].displayText();
    }
    // A column with no entry in words is shown by its own name.
    QString wordsFor(const QString& name) const { return words_.value(name, name); }

    QString refusal(const db::Error& error, const QList<db::Value>& values) const
    {
        const QString& message = error.message();
        switch (error.errorNumber()) {
        case duplicateEntry: {
            // The entry is what the row holds in the key's column.
            const QString entry = quoted(message, QStringLiteral("^Duplicate entry '(.*)' for key"));
            // The quoted entry is compared with each non-key value of the row; the first column
            // holding it is named. With entry "ana" in column user and words mapping user to "user
            // name", this gives "the user name ana is already taken". With no match, the server's
            // own message is shown.
            for (int i = 0; i < columns_.size() && i < values.size(); ++i)
                if (!columns_[i].isPrimaryKey() && values[i].displayText() == entry)
                    return QStringLiteral("the %1 %2 is already taken").arg(wordsFor(columns_[i].name), entry);
            return message;
        }
        case noDefaultValue:
            return QStringLiteral("the column %1, which this window does not show, has no default value: the "
                                  "database needs a default for it")
                .arg(quoted(message, QStringLiteral("^Field '(.*)' doesn't have a default value")));
        case columnCannotBeNull:
            return QStringLiteral("the %1 must not be empty")
                .arg(wordsFor(quoted(message, QStringLiteral("^Column '(.*)' cannot be null"))));
        case dataTooLong:
            return QStringLiteral("the %1 is too long for the database")
                .arg(wordsFor(quoted(message, QStringLiteral("^Data too long for column '(.*)'"))));
        default:
            return message;
        }
    }

    const QList<db::Column>& columns_;
    const QHash<QString, QString>& words_;
};

} // namespace

QString unsavedReport(const UpdateConflict& unsaved, const QList<db::Column>& columns,
                      const QHash<QString, QString>& words)
{
    const Reasons reasons(columns, words);
    QStringList lines{QStringLiteral("Update failed. These persons were not saved:")};
    for (const UpdateConflict::Row& row : unsaved.rows()) {
        // A negative row number marks a row that no longer exists in the grid, that is one the
        // operator deleted.
        const QString deleted = row.row < 0 ? QStringLiteral(" (to be deleted)") : QString();
        lines << reasons.person(row.values) + deleted + QStringLiteral(": ") + reasons.why(row);
    }
    return lines.join(QLatin1Char('\n'));
}

QString stoppedSaveReport(const SaveStopped& stopped, const QList<db::Column>& columns,
                          const QHash<QString, QString>& words)
{
    const Reasons reasons(columns, words);
    QStringList lines;
    // Without a lost connection the stop's own text is shown as it is; otherwise an empty
    // reconnect failure means the window reconnected.
    if (!stopped.connectionLost())
        lines << stopped.text();
    else if (stopped.reconnectFailure().isEmpty())
        lines << QStringLiteral("The connection to the server was lost (%1); the window has connected again.")
                     .arg(stopped.message());
    else
        lines << QStringLiteral("The connection to the server was lost (%1), and connecting again failed (%2).")
                     .arg(stopped.message(), stopped.reconnectFailure());
    // Stored and waiting persons are each listed as name plus (new), (changed) or (deleted),
    // joined by commas.
    lines << (stopped.stored().isEmpty() ? QStringLiteral("Nothing was saved.")
                                         : QStringLiteral("Saved: %1.").arg(reasons.persons(stopped.stored())));
    if (!stopped.waiting().isEmpty())
        lines << QStringLiteral("Not yet saved, kept for the next \"запиши\": %1.")
                     .arg(reasons.persons(stopped.waiting()));
    return lines.join(QLatin1Char('\n'));
}

} // namespace persons
