#pragma once

#include "dbaccess/connection.h"
#include "dbaccess/value.h"

#include <QObject>
#include <functional>

namespace persons {

// What a column of the result takes from the keyboard. Only the column's
// type, as the server describes it, limits what is typed: numbers refuse
// letters; everything else, lengths included, is left to the server.

// True when a value of the column can contain the character. Texts and
// dates take every character.
bool acceptsCharacter(const db::Column& column, QChar c);

// The typed text as a value of the column; an empty text is null, so an
// empty field sends nothing for its column. Throws db::Error naming the text
// and the column when the column's type cannot take it.
db::Value valueFromText(const db::Column& column, const QString& text);

// Refuses, with a beep, the keys of an editor whose characters its column
// cannot hold. The column is looked up at each key, since a query learns its
// columns only when it opens.
class CharacterFilter : public QObject {
public:
    using ColumnLookup = std::function<const db::Column*()>;
    CharacterFilter(ColumnLookup column, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ColumnLookup column_;
};

} // namespace persons
