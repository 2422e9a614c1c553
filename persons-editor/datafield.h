#pragma once

#include "persons-editor/personsmodel.h"

#include <QLineEdit>

namespace persons {

// An edit field bound to one column of the model's current row. It shows
// the column's value; typing starts a change of the row; leaving the field
// writes the typed text into the row; Escape takes the typing back.
class DataField : public QLineEdit {
    Q_OBJECT
public:
    DataField(PersonsModel& model, QString column, QWidget* parent = nullptr);

    const QString& column() const { return column_; }

    // Writes the typed text into the current row. Throws db::Error when the
    // column's type cannot take it.
    void updateRecord();
    // Shows the column of the current row; whatever was typed is dropped.
    void refresh();

signals:
    // Enter went down in the field; the key itself is left to go on.
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString storedText() const;
    void beginEdit();
    void rowsChanged(const QModelIndex& first, const QModelIndex& last);

    PersonsModel& model_;
    QString column_;
    bool modified_ = false; // the text holds typing not yet written into the row
};

} // namespace persons
