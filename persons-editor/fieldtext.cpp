/*
 * Turns operator text into column values and guards a QLineEdit bound to one column. valueFromText
 * parses the trimmed text by the column's kind and throws db::Error through refuse() when it
 * cannot, while acceptsCharacter filters single typed characters. ColumnInput is an event filter
 * owned by its editor. It looks the column up on each event, beeps on refused keys, and reports
 * refused pastes, drops and middle-button pastes, then gives focus back to the editor. Its
 * textEdited handler collapses control-character runs with oneLine and keeps the cursor at the
 * matching place.
 */
#include "persons-editor/fieldtext.h"

#include "dbaccess/codec.h"
#include "dbaccess/error.h"
#include "desktop/errorreporter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <memory>

namespace persons {
namespace {

// Never returns, so callers need no value after it. The message quotes the text as typed, not
// trimmed, and names the column by its label.
[[noreturn]] void refuse(const QString& text, const QString& kind, const QString& label)
{
    throw db::Error(QStringLiteral("\"%1\" takes %2, and '%3' is not one: correct it, or press Esc to take it back")
                        .arg(label, kind, text));
}

QDate parseDate(const QString& text)
{
    // Formats are tried in order and the first valid parse wins: "2022-12-31" and "31.12.2022"
    // give the same date, while "31/12/2022" matches neither and yields an invalid QDate.
    for (const char* format : {"yyyy-MM-dd", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QDateTime parseDateTime(const QString& text)
{
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm", "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm"}) {
        const QDateTime d = QDateTime::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    // A bare date is taken as midnight of that day: "31.12.2022" fails all four patterns above,
    // parses here, and becomes 31.12.2022 00:00.
    const QDate day = parseDate(text);
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

} // namespace

bool acceptsCharacter(const db::Column& column, QChar c)
{
    if (column.isWholeNumber())
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    // Fractional columns also take both separators and an exponent, since valueFromText turns ','
    // into '.'. Each key is checked alone, so "1-2" can still be typed and is refused only at
    // conversion.
    if (column.isFractional())
        return c.isDigit() || QStringLiteral("+-.,eE").contains(c);
    return true;
}

db::Value valueFromText(const db::Column& column, const QString& text, const QString& label)
{
    // The emptiness test is made on the untrimmed text, so "  " in a number column is not null: it
    // trims to "", fails toLongLong and is refused.
    if (text.isEmpty())
        return column.isNumeric() || column.isDate() || column.isDateTime() ? db::Value() : db::Value::text(text);
    // The trimmed copy is only parsed; a text column keeps the untrimmed text, spaces included.
    const QString t = text.trimmed();
    bool ok = false;
    if (column.isWholeNumber()) {
        const qint64 v = t.toLongLong(&ok);
        if (!ok)
            refuse(text, QStringLiteral("a whole number"), label);
        return db::Value::whole(v);
    }
    if (column.isFractional()) {
        QString decimal = t;
        decimal.replace(QLatin1Char(','), QLatin1Char('.'));
        const double v = decimal.toDouble(&ok);
        if (!ok)
            refuse(text, QStringLiteral("a number"), label);
        return db::Value::fractional(v);
    }
    if (column.isDate()) {
        const QDate d = parseDate(t);
        if (!d.isValid())
            refuse(text, QStringLiteral("a date such as 31.12.2022"), label);
        return db::Value::date(d);
    }
    if (column.isDateTime()) {
        const QDateTime d = parseDateTime(t);
        if (!d.isValid())
            refuse(text, QStringLiteral("a date and time such as 31.12.2022 14:30"), label);
        return db::Value::dateTime(d);
    }
    return db::Value::text(text);
}

QString oneLine(const QString& text)
{
    // Other_Control covers tab, CR and LF; the Unicode line and paragraph separators count too.
    const auto breaksLine = [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!breaksLine(text[i])) {
            out += text[i];
            continue;
        }
        out += QLatin1Char(' ');
        // "a\r\n\tb" gives "a b": the first break becomes a space and the loop skips the breaks
        // right after it.
        while (i + 1 < text.size() && breaksLine(text[i + 1]))
            ++i;
    }
    return out;
}

// Parented to the editor, so the filter is deleted along with it.
ColumnInput::ColumnInput(ColumnLookup column, QString label, QLineEdit* editor)
    : QObject(editor), column_(std::move(column)), label_(std::move(label)), editor_(editor)
{
    editor->installEventFilter(this);
    // Connected before anyone else hears of the edit, so all see the text
    // as it is kept.
    connect(editor, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = oneLine(text);
        if (kept == text)
            return;
        // The cursor is mapped through the same collapse: in "ab\r\nc" with the cursor at 4
        // (before c), "ab\r\n" collapses to "ab ", of size 3, so the cursor lands before c in "ab
        // c".
        const qsizetype cursor = oneLine(text.left(editor_->cursorPosition())).size();
        editor_->setText(kept);
        // setText clears the modified flag; setting it again keeps the change counted as an edit.
        editor_->setModified(true);
        editor_->setCursorPosition(static_cast<int>(cursor));
    });
}

qsizetype ColumnInput::lengthAfter(const QString& inserted, bool replacesSelection) const
{
    // Counts the inserted text as oneLine will leave it. Example: "abcd" with "bc" selected,
    // inserting "x\ny" replacing the selection, gives 4 - 2 + 3 = 5.
    return editor_->text().size() - (replacesSelection ? editor_->selectedText().size() : 0) + oneLine(inserted).size();
}

bool ColumnInput::refusesInsert(const db::Column& column, const QString& inserted, bool replacesSelection) const
{
    // Named by the field, never by the character: the field may be a
    // password.
    if (!db::windows1251().holds(oneLine(inserted)))
        return refuse(QStringLiteral("The text holds a character that \"%1\" cannot store: the database keeps its "
                                     "texts in Windows-1251")
                          .arg(label_));
    // A column length of zero or less means no length limit is checked.
    if (column.characters <= 0 || lengthAfter(inserted, replacesSelection) <= column.characters)
        return false;
    return refuse(QStringLiteral("The text is too long for \"%1\", which holds at most %2 characters: shorten it first")
                      .arg(label_)
                      .arg(column.characters));
}

bool ColumnInput::refuse(const QString& message) const
{
    desktop::ErrorReporter::instance().report(message);
    // The message took the keyboard; the editor, unchanged, takes it back.
    if (editor_->isVisible())
        editor_->setFocus(Qt::OtherFocusReason);
    // Returning true lets event handlers return the result directly as "event consumed".
    return true;
}

QAction* ColumnInput::pasteAction(const QMenu& menu)
{
    // Named so in newer Qt; otherwise known by the shortcut its text shows.
    const QString shortcut = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    // Matches by object name, or by a text ending in a tab and the native paste shortcut, such as
    // "&Paste\tCtrl+V".
    for (QAction* action : menu.actions())
        if (action->objectName() == QLatin1String("edit-paste") || action->text().endsWith(shortcut))
            return action;
    return nullptr;
}

bool ColumnInput::showMenu(const QPoint& globalPos)
{
    // The editor's own menu, but its paste goes through the same length check
    // as Ctrl+V.
    const std::unique_ptr<QMenu> menu(editor_->createStandardContextMenu());
    if (QAction* paste = pasteAction(*menu)) {
        // The editor's own paste slot is cut off, so the menu entry runs only the checked paste
        // below, which looks the column up when triggered.
        disconnect(paste, &QAction::triggered, editor_, nullptr);
        connect(paste, &QAction::triggered, editor_, [this] {
            const db::Column* column = column_();
            if (!column || !refusesInsert(*column, QGuiApplication::clipboard()->text(), true))
                editor_->paste();
        });
    }
    // Blocks until the menu closes; the unique_ptr then deletes the menu.
    menu->exec(globalPos);
    // Without a window manager the window may lose the keyboard to the menu
    // for good, and a cell editor its focus to the grid.
    if (QWidget* window = editor_->window(); window->isVisible() && !window->isActiveWindow())
        window->activateWindow();
    if (editor_->isVisible())
        editor_->setFocus(Qt::PopupFocusReason);
    return true;
}

bool ColumnInput::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The event type first: a field being destroyed still sends focus
    // events, and by then it is no longer a QLineEdit to ask.
    if (watched != editor_
        || (type != QEvent::KeyPress && type != QEvent::Drop && type != QEvent::ContextMenu
            && type != QEvent::MouseButtonRelease)
        || editor_->isReadOnly())
        return QObject::eventFilter(watched, event);
    const db::Column* column = column_();
    // No column yet (the query is not open): input passes unguarded.
    if (!column)
        return QObject::eventFilter(watched, event);
    switch (type) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true swallows the shortcut; false lets the editor paste as usual.
        if (key->matches(QKeySequence::Paste))
            return refusesInsert(*column, QGuiApplication::clipboard()->text(), true);
        // Keys without text, such as arrows, and Ctrl or Alt combinations pass through untouched.
        if (key->text().isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        QString typed;
        for (const QChar c : key->text()) {
            // Non-printable characters, such as those of Backspace or Enter, are skipped rather
            // than refused.
            if (!c.isPrint())
                continue;
            // One unacceptable character refuses the whole key event.
            if (!acceptsCharacter(*column, c) || !db::windows1251().holds(QString(c))) {
                QApplication::beep();
                return true;
            }
            typed += c;
        }
        // Typing replaces the selection, hence true. For a 10-character column holding 10
        // characters, a key with nothing selected gives 11 and beeps; with one character selected
        // it gives 10 and is allowed.
        if (!typed.isEmpty() && column->characters > 0 && lengthAfter(typed, true) > column->characters) {
            QApplication::beep();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasText() && refusesInsert(*column, drop->mimeData()->text(), false)) {
            // Ignoring marks the drop as refused for its source.
            drop->ignore();
            return true;
        }
        return false;
    }
    case QEvent::ContextMenu:
        // Always consumed, so the editor's unchecked menu never opens.
        return showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    case QEvent::MouseButtonRelease: {
        // The middle button pastes the text selected elsewhere, where X11 has one.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        // True only when a middle-button paste is refused, which stops the editor's own paste;
        // other releases pass on.
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton && clipboard->supportsSelection()
            && refusesInsert(*column, clipboard->text(QClipboard::Selection), false);
    }
    default:
        return false;
    }
}

} // namespace persons
