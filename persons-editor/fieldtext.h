#pragma once

#include "dbaccess/connection.h"
#include "dbaccess/value.h"

#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <functional>

namespace persons {

// What a column of the result takes from the keyboard: numbers refuse
// letters, no column takes a character that Windows-1251 (in which the texts
// travel) cannot hold, and none takes more characters than it holds (its
// length as the server describes it). Everything else is left to the server.

// True when a value of the column can contain the character. Texts and
// dates take every character.
bool acceptsCharacter(const db::Column& column, QChar c);

// The typed text as a value of the column. An empty text is the empty text
// in a text column, and null in any other (a number or a date has no empty
// value). Throws db::Error naming the text and the column (by `label`, as
// the operator knows it) when the column's type cannot take it.
db::Value valueFromText(const db::Column& column, const QString& text, const QString& label);

// The text with each run of control characters (tabs, line breaks, ...)
// replaced by one space: a name takes one line, as a line edit shows it.
QString oneLine(const QString& text);

// Guards an editor of one column: a key whose character the column cannot
// hold, or that would make the text longer than the column holds, is
// refused with a beep; a paste (keys, the editor's menu, the middle button)
// or drop that would make it too long, or that holds a character
// Windows-1251 cannot hold, is refused with a message naming the column
// (never the character: the column may hold passwords). Text that enters
// the editor (a paste, a drop) comes in as oneLine() makes it. The column is
// looked up each time, since a query learns its columns only when it opens.
class ColumnInput : public QObject {
public:
    using ColumnLookup = std::function<const db::Column*()>;
    // `label` names the column in messages, as the operator knows it.
    ColumnInput(ColumnLookup column, QString label, QLineEdit* editor);

    // The paste entry of a line edit's standard menu.
    static QAction* pasteAction(const QMenu& menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The length of the text once `inserted` is in.
    qsizetype lengthAfter(const QString& inserted, bool replacesSelection) const;
    // True (and reported) when `inserted` would not fit the column.
    bool refusesInsert(const db::Column& column, const QString& inserted, bool replacesSelection) const;
    // Reports why an insert is refused; returns true.
    bool refuse(const QString& message) const;
    bool showMenu(const QPoint& globalPos);

    ColumnLookup column_;
    QString label_;
    QLineEdit* editor_;
};

} // namespace persons
