#pragma once

#include <QMessageBox>

namespace persons {

// The questions the window asks. Each is held by its asker as a
// replaceable function, so a test can answer it.

// "Delete the current row?" - true for yes.
bool askToDeleteRow(QWidget* parent);
// There are changes not yet saved: Save, Discard or Cancel.
QMessageBox::StandardButton askToSaveBeforeClosing(QWidget* parent);

} // namespace persons
