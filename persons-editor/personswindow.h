#pragma once

#include "dbaccess/connection.h"

#include <QMessageBox>
#include <QWidget>
#include <functional>

class QPushButton;

namespace persons {

class DataField;
class DataGrid;
class PersonsModel;

// The persons window: the persons of `lica` (id above 2) in a grid and the
// current one in six fields, both over one PersonsModel, which keeps every
// change until "запиши" sends them together.
class PersonsWindow : public QWidget {
    Q_OBJECT
public:
    explicit PersonsWindow(const db::ConnectionSettings& settings, QWidget* parent = nullptr);
    ~PersonsWindow() override;

    PersonsModel& persons() const { return *model_; }
    DataGrid* grid() const { return grid_; }
    PersonsModel* model() const { return model_; }
    // The window's one session (MyConnection1).
    db::Connection& connection() { return connection_; }

    // Asked when the window closes with changes not yet saved; replaceable
    // for tests.
    std::function<QMessageBox::StandardButton(QWidget*)> askToSave;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void placeOnScreen();

    // The window becomes active (once): read the persons, start a new row.
    void onFirstActivation();
    void readPersons();
    // True when the persons are read; where they could not be at the start,
    // reads them now and returns false (the button's own work is left to
    // the operator, who now sees them).
    bool personsRead();
    // "нов корисник"
    void newPerson();
    // "бриши"
    void deletePerson();
    // "запиши": send every change, then show the rows as stored.
    bool save();
    // Writes what is typed but not yet written (a field, a grid cell) into the row.
    void updateRecord();
    // Drops what is typed but not yet written.
    void dropTyping();

    db::ConnectionSettings settings_;
    db::Connection connection_;
    PersonsModel* model_ = nullptr;
    QList<DataField*> fields_;
    DataGrid* grid_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    bool activated_ = false;
};

} // namespace persons
