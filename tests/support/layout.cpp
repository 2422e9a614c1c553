/*
 * Lists what a tester would see wrong in a window's layout. It collects the widgets the program
 * names that are visible within the window, then tests each one three ways: against its parent's
 * rectangle, against every later widget that has the same parent, and against the space its text
 * needs. The helpers above supply the name filter, the widget text in messages, and the text and
 * room that the fit test measures with the widget's own font.
 */
#include "support/layout.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace testing {
namespace {

// Named by the program, not by Qt for the parts of a composite widget.
bool namedByProgram(const QWidget& w)
{
    // Only a non-empty name counts, so unnamed widgets and Qt's own "qt_" parts of composite
    // widgets are never checked.
    const QString name = w.objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Geometry is given in parent coordinates, e.g. "ok (10,20 80x24)" for a widget named ok at 10,20
// that is 80 wide and 24 high.
QString describe(const QWidget& w)
{
    const QRect g = w.geometry();
    return QStringLiteral("%1 (%2,%3 %4x%5)").arg(w.objectName()).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// The widget's text (lines apart where a label breaks them itself) and the
// room it has for it; no text, no room.
std::pair<QString, QRect> textAndRoom(const QWidget& w)
{
    // A word-wrapping label gets no text, so the fit test below passes it over.
    if (const auto* label = qobject_cast<const QLabel*>(&w); label && !label->wordWrap())
        return {label->text(), label->contentsRect()};
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w))
        return {button->text(), button->contentsRect()};
    return {};
}

} // namespace

QStringList layoutProblems(const QWidget& window)
{
    QList<const QWidget*> shown;
    for (const QWidget* w : window.findChildren<const QWidget*>())
        if (namedByProgram(*w) && w->isVisibleTo(&window))
            shown.append(w);

    QStringList problems;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QWidget& w = *shown[i];
        // geometry() is in parent coordinates, so it is compared with the parent's rect(), whose
        // origin is 0,0.
        if (!w.parentWidget()->rect().contains(w.geometry()))
            problems << describe(w) + QStringLiteral(" reaches beyond ") + w.parentWidget()->objectName();
        // Starting at i + 1 reports each overlapping pair once. Widgets of different parents are
        // not compared, since their geometries use different origins.
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            if (shown[j]->parentWidget() == w.parentWidget() && shown[j]->geometry().intersects(w.geometry()))
                problems << describe(w) + QStringLiteral(" overlaps ") + describe(*shown[j]);
        const auto [text, room] = textAndRoom(w);
        const QFontMetrics metrics(w.font());
        const QStringList lines = text.split(QLatin1Char('\n'));
        int width = 0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        // The first line needs height() and each further line adds lineSpacing(): three lines at
        // height 16 and spacing 18 need 16 + 2 × 18 = 52.
        const int height = metrics.height() + metrics.lineSpacing() * static_cast<int>(lines.size() - 1);
        if (!text.isEmpty() && (width > room.width() || height > room.height()))
            problems << describe(w) + QStringLiteral(": \"%1\" needs %2x%3").arg(text).arg(width).arg(height);
    }
    return problems;
}

} // namespace testing
