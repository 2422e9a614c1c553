#include "persons-editor/personswindow.h"

#include "desktop/errorreporter.h"
#include "desktop/waitdisplay.h"
#include "persons-editor/datafield.h"
#include "persons-editor/datagrid.h"
#include "persons-editor/prompts.h"
#include "persons-editor/unsavedreport.h"
#include "persons-editor/personsmodel.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace persons {
namespace {

const QSize outerSize(920, 323);
const QColor navy(0, 0, 128);

// One row per shown column of `lica`: its label and field beside each
// other, and its column in the grid.
struct PersonColumn {
    const char* column;
    QString caption; // of the label and of the grid column's title
    QRect label;
    QRect field;
    int gridWidth;
    QString inWords; // what the column holds, in messages
};

// clang-format off
const QList<PersonColumn> personColumns = {
    {"ime",      QStringLiteral("име"),      {56, 64, 22, 16},  {96, 56, 121, 22},  100, QStringLiteral("name")},
    {"prezime",  QStringLiteral("презиме"),  {32, 96, 49, 16},  {96, 88, 121, 22},  150, QStringLiteral("surname")},
    {"mb",       QStringLiteral("ЕМБГ"),     {47, 128, 32, 16}, {96, 120, 121, 22}, 100, QStringLiteral("ЕМБГ")},
    {"user",     QStringLiteral("корисник"), {28, 160, 53, 16}, {96, 152, 121, 22}, 90,  QStringLiteral("user name")},
    {"password", QStringLiteral("лозинка"),  {34, 192, 47, 16}, {96, 184, 121, 22}, 90,  QStringLiteral("password")},
    {"status",   QStringLiteral("статус"),   {43, 224, 37, 16}, {96, 216, 121, 22}, 90,  QStringLiteral("status")},
};
// clang-format on

QHash<QString, QString> columnsInWords()
{
    QHash<QString, QString> words;
    for (const PersonColumn& c : personColumns)
        words.insert(QLatin1String(c.column), c.inWords);
    return words;
}
const int passwordColumn = 4;

const QRect newPersonButton(16, 16, 97, 25);
const QRect deleteButton(128, 16, 91, 25);
const QRect saveButton(144, 248, 75, 25);
const QRect gridPlace(232, 8, 660, 265);
const int gridRowHeight = 20;
const int rowIndicatorWidth = 11;

const QString statement = QStringLiteral("select * FROM lica where id>2");

// Tahoma where the machine has it, else the closest face at hand.
QFont windowFont(int pixelSize)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        font.setStretch(QFont::SemiCondensed);
    font.setPixelSize(pixelSize);
    return font;
}

void setTextColour(QWidget* widget, QPalette::ColorRole role)
{
    QPalette palette = widget->palette();
    palette.setColor(role, navy);
    widget->setPalette(palette);
}

} // namespace

PersonsWindow::PersonsWindow(const db::ConnectionSettings& settings, QWidget* parent)
    : QWidget(parent),
      askToSave(askToSaveBeforeClosing),
      settings_(settings),
      connection_(QStringLiteral("MyConnection1"), settings)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ЛИЦА"));
    // A save that waits for a table another session holds leaves the window
    // repainting, takes no keys or close meanwhile, and ends after the
    // bounded lock wait with a message naming that session.
    new desktop::WaitDisplay(*this, nullptr, nullptr);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);
    buildControls();
    resize(outerSize);
    placeOnScreen();
}

PersonsWindow::~PersonsWindow()
{
    // The grid and the fields write what is typed back into the model when
    // they lose the focus, which closing the window does; they must go while
    // the connection still exists (members die before the QWidget base closes).
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    delete model_;
}

void PersonsWindow::buildControls()
{
    QList<PersonsModel::ShownColumn> shown;
    for (const PersonColumn& c : personColumns)
        shown.append({QLatin1String(c.column), c.caption});
    model_ = new PersonsModel(connection_, QStringLiteral("MyQuery1"), statement, shown, this);

    for (int i = 0; i < personColumns.size(); ++i) {
        const PersonColumn& c = personColumns[i];
        auto* label = new QLabel(c.caption, this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setFont(windowFont(13));
        setTextColour(label, QPalette::WindowText);
        label->setGeometry(c.label);
        // A face wider than Tahoma grows the label to the left, so that it
        // still ends where its field begins.
        const int needed = label->sizeHint().width();
        if (needed > c.label.width())
            label->setGeometry(c.label.adjusted(c.label.width() - needed, 0, 0, 0));

        auto* field = new DataField(*model_, QLatin1String(c.column), this);
        field->setObjectName(QStringLiteral("DBEdit%1").arg(i + 1));
        field->setFont(windowFont(13));
        setTextColour(field, QPalette::Text);
        field->setFrame(false);
        field->setGeometry(c.field);
        fields_.append(field);
    }
    // The password is never shown in the clear, neither here nor in the grid.
    fields_[passwordColumn]->setEchoMode(QLineEdit::Password);

    const auto makeButton = [this](const char* name, const QString& caption, const QRect& place) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setFont(windowFont(12));
        button->setGeometry(place);
        button->setAutoDefault(true); // Enter presses the button that has the focus
        return button;
    };
    QPushButton* newPerson = makeButton("BitBtn1", QStringLiteral("нов корисник"), newPersonButton);
    QPushButton* remove = makeButton("BitBtn2", QStringLiteral("бриши"), deleteButton);
    saveButton_ = makeButton("Button1", QStringLiteral("запиши"), saveButton);
    connect(newPerson, &QPushButton::clicked, this, &PersonsWindow::newPerson);
    connect(remove, &QPushButton::clicked, this, &PersonsWindow::deletePerson);
    connect(saveButton_, &QPushButton::clicked, this, &PersonsWindow::save);

    grid_ = new DataGrid(*model_, {passwordColumn}, rowIndicatorWidth, this);
    grid_->setObjectName(QStringLiteral("SMDBGrid1"));
    grid_->setFont(windowFont(13));
    grid_->setGeometry(gridPlace);
    QHeaderView* rows = grid_->verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(gridRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* titles = grid_->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setHighlightSections(false);
    for (int i = 0; i < personColumns.size(); ++i)
        grid_->setColumnWidth(i, personColumns[i].gridWidth);

    // Tab order: the six fields, "запиши", the grid, then the two buttons
    // above the fields. Enter goes the same way from field to field and on
    // to "запиши".
    QList<QWidget*> tabOrder(fields_.begin(), fields_.end());
    tabOrder << saveButton_ << grid_ << newPerson << remove;
    for (int i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    for (int i = 0; i < fields_.size(); ++i) {
        QWidget* next = tabOrder[i + 1];
        connect(fields_[i], &DataField::enterPressed, next, [next] { next->setFocus(Qt::TabFocusReason); });
    }
}

void PersonsWindow::placeOnScreen()
{
    // The outer size counts the window manager's frame, once there is one.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(outerSize - frame);
    const QRect available = screen()->availableGeometry();
    move(available.center() - QPoint(outerSize.width() / 2, outerSize.height() / 2));
}

bool PersonsWindow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        placeOnScreen();
        onFirstActivation();
    }
    return handled;
}

void PersonsWindow::onFirstActivation()
{
    fields_.first()->setFocus(Qt::ActiveWindowFocusReason);
    desktop::ErrorReporter::instance().guard([this] {
        try {
            readPersons();
        } catch (const db::Error& e) {
            throw db::Error(e.text()
                            + QStringLiteral("\nThe persons could not be read. Once the server can be "
                                             "reached, press any button of the window to try again"))
                .withCode(e.errorNumber(), e.sqlState());
        }
    });
}

void PersonsWindow::readPersons()
{
    // The very values the connection was made with: the session stays.
    connection_.setCredentials(settings_.user, settings_.password);
    model_->open();
    model_->appendRow();
}

bool PersonsWindow::personsRead()
{
    if (model_->isOpen())
        return true;
    readPersons();
    fields_.first()->setFocus(Qt::OtherFocusReason);
    return false;
}

void PersonsWindow::updateRecord()
{
    grid_->submitEditor();
    for (DataField* field : std::as_const(fields_))
        field->updateRecord();
}

void PersonsWindow::newPerson()
{
    desktop::ErrorReporter::instance().guard([this] {
        if (!personsRead())
            return; // and a new row has started
        updateRecord();
        model_->appendRow();
        fields_.first()->setFocus(Qt::OtherFocusReason);
    });
}

void PersonsWindow::deletePerson()
{
    desktop::ErrorReporter::instance().guard([this] {
        if (!personsRead())
            return;
        if (model_->rowCount() == 0)
            throw db::Error(QStringLiteral("There is no person to delete"));
        // A new row goes with whatever was typed into it.
        if (!model_->isPendingNewRow(model_->currentRow()))
            updateRecord();
        model_->deleteRow();
    });
}

bool PersonsWindow::save()
{
    // Every change that can be stored is stored. Changes that met other
    // users' changes, or values the database refuses, stay as edited,
    // marked, for the operator to decide; the next save sends only those.
    // A save that fails otherwise stops there: what the server took is
    // stored, and the next save sends only the rest.
    return desktop::ErrorReporter::instance().guard([this] {
        if (!personsRead())
            return;
        updateRecord();
        try {
            model_->saveChanges();
        } catch (const UpdateConflict& unsaved) {
            throw db::Error(unsavedReport(unsaved, model_->columns(), columnsInWords()));
        } catch (const SaveStopped& stopped) {
            throw db::Error(stoppedSaveReport(stopped, model_->columns(), columnsInWords()))
                .withCode(stopped.errorNumber(), stopped.sqlState())
                .withStatement(stopped.statement())
                .withStatementHolder(stopped.statementHolder());
        }
        model_->reopen();
    });
}

void PersonsWindow::dropTyping()
{
    grid_->dropTyping();
    for (DataField* field : std::as_const(fields_))
        field->refresh();
}

void PersonsWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // Typing is written into the rows first; a value its column refuses is
    // reported and stays where it was typed, and counts as a change.
    const bool written = desktop::ErrorReporter::instance().guard([this] { updateRecord(); });
    if (!written || model_->hasUnappliedChanges()) {
        switch (askToSave(this)) {
        case QMessageBox::Save:
            if (!save())
                return;
            break;
        case QMessageBox::Discard:
            dropTyping();
            break;
        default:
            return;
        }
    }
    event->accept();
}

} // namespace persons
