/*
 * Builds the window's yes/no and save-before-closing questions as question boxes titled with the
 * program name. Each public asker passes its text, its buttons with captions and a default button
 * to one shared helper, which runs the box through the desktop layer and returns the standard
 * button pressed.
 */
#include "persons-editor/prompts.h"

#include "desktop/errorreporter.h"
#include "desktop/messagebox.h"

#include <QPushButton>

namespace persons {
namespace {

QMessageBox::StandardButton ask(QWidget* parent, const QString& text,
                                const QList<std::pair<QMessageBox::StandardButton, QString>>& buttons,
                                QMessageBox::StandardButton defaultButton)
{
    // The box starts with no buttons, so only the ones listed by the caller appear, each
    // relabelled with its caption.
    QMessageBox box(QMessageBox::Question, desktop::ErrorReporter::instance().programName(), text,
                    QMessageBox::NoButton, parent);
    for (const auto& [button, caption] : buttons)
        box.addButton(button)->setText(caption);
    box.setDefaultButton(defaultButton);
    // The run result is cast straight to a standard button, so callers compare it with the buttons
    // they added.
    return static_cast<QMessageBox::StandardButton>(desktop::execMessageBox(box));
}

} // namespace

bool askToDeleteRow(QWidget* parent)
{
    // No is the default, so pressing Enter keeps the row.
    return ask(parent, QStringLiteral("Да се избрише редот?"),
               {{QMessageBox::Yes, QStringLiteral("Да")}, {QMessageBox::No, QStringLiteral("Не")}}, QMessageBox::No)
        == QMessageBox::Yes;
}

QMessageBox::StandardButton askToSaveBeforeClosing(QWidget* parent)
{
    // Save is the default, so pressing Enter keeps the changes.
    return ask(parent, QStringLiteral("Промените не се запишани. Да се запишат пред затворање?"),
               {{QMessageBox::Save, QStringLiteral("Запиши")},
                {QMessageBox::Discard, QStringLiteral("Не запишувај")},
                {QMessageBox::Cancel, QStringLiteral("Откажи")}},
               QMessageBox::Save);
}

} // namespace persons
