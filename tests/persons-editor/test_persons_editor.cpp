// The persons window, driven with keys and clicks on the offscreen platform
// against the throwaway server.

#include "dbaccess/codec.h"
#include "desktop/errorreporter.h"
#include "dbaccess/settings.h"
#include "desktop/messagebox.h"
#include "persons-editor/datafield.h"
#include "persons-editor/datagrid.h"
#include "persons-editor/fieldtext.h"
#include "persons-editor/personswindow.h"
#include "persons-editor/personsmodel.h"
#include "support/layout.h"
#include "support/testserver.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>

using persons::DataField;
using persons::DataGrid;
using persons::PersonsWindow;

namespace {

// The table as the application has it, with the column the schema upgrade
// adds; a test may change the definition of a column or add a key.
struct Table {
    // Each member is one column definition that create() splices into the statement, so a test
    // replaces a single column with a designated initializer, for example {.mb = "mb bigint
    // DEFAULT NULL"}, and keeps the others as the application has them.
    QString prezime = QStringLiteral("prezime varchar(30) DEFAULT NULL");
    QString mb = QStringLiteral("mb varchar(13) DEFAULT NULL");
    QString status = QStringLiteral("status varchar(20) DEFAULT NULL");
    // keys is put right after the potpisnik default with nothing in between, so a non-empty value
    // must begin with its own comma, as in ", UNIQUE KEY (user)". The default empty string adds
    // nothing.
    QString keys;

    // Fills %1 to %4 with prezime, mb, status and keys in that order. The id, ime, user, password
    // and potpisnik definitions are fixed. The table is dropped and created anew for each test by
    // makeTable.
    QString create() const
    {
        return QStringLiteral("CREATE TABLE baza.lica (id int(11) NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                              " ime varchar(30) DEFAULT NULL, %1, %2,"
                              " user varchar(20) DEFAULT NULL, password varchar(20) DEFAULT NULL, %3,"
                              " potpisnik int(1) NOT NULL DEFAULT '0'%4) ENGINE=MyISAM DEFAULT CHARSET=cp1251;")
            .arg(prezime, mb, status, keys);
    }
};
// The application's own accounts: never shown, never touched.
const QString builtInAccounts = QStringLiteral("INSERT INTO baza.lica (id, ime, prezime, user, password, status) VALUES"
                                               " (1, 'Администратор', 'Систем', 'admin', 'admin', 'администратор'),"
                                               " (2, 'Сервис', 'Одржување', 'servis', 'srv2019', 'администратор');");
// The persons get ids 3 and 4, above the two built-in accounts. The window, stored() and the
// expected statements all select id > 2, so these are the rows the tests see and change. The
// expected texts such as `id`=4 refer to these ids.
const QString twoPersons =
    QStringLiteral("INSERT INTO baza.lica (id, ime, prezime, mb, user, password, status) VALUES"
                   " (3, 'Марија', 'Петровска', '1503985455012', 'marija', 'mp1503', 'оператор'),"
                   " (4, 'Горан', 'Стојановски', '2207979450031', 'goran', 'gs2207', 'шпедитер');");
// Six empty cells joined by '|' give five separators. This is how shown() renders a row whose
// every cell is empty, such as the pending new row or a stored row of NULLs.
const QString newRow = QStringLiteral("|||||");
// How a save reads person 4 anew, after others changed it.
const QString rowRead = QStringLiteral(
    "SELECT `id`, `ime`, `prezime`, `mb`, `user`, `password`, `status`, `potpisnik` FROM `lica` WHERE `id`=4");

// Numbering starts at 1 so each value matches the object names DBEdit1 to DBEdit6 and Label1 to
// Label6. The grid column is the value minus one, so Mb (3) is model column 2.
enum Field { Ime = 1, Prezime, Mb, User, Password, Status };

// Ends the window's session from a second one, as an administrator, a
// server restart or a long night past the server's wait_timeout would: at
// once, or just before the window sends its n-th change.
class SessionCut {
public:
    // The second connection is opened here, at construction, so it already exists when the cut is
    // made. It is never the window's own session.
    explicit SessionCut(QString session) : session_(std::move(session)), killer_(testing::connect()) { }
    // Clears the statement observer so the lambda that captures this cannot run after the object
    // is gone, for example on statements of the next save or the next test.
    ~SessionCut() { db::setStatementObserver({}); }
    bool done() const { return done_; }

    // Sets done_ before killing. The observer tests !done_ first, so the statements that follow
    // the cut cannot trigger a second kill, and done() tells the test that a cut took place.
    void now()
    {
        done_ = true;
        killer_->execute(QStringLiteral("KILL CONNECTION %1").arg(session_));
        // KILL returns before the session is gone; the window's next
        // statement must not slip in before it is.
        const QString gone =
            QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id=%1").arg(session_);
        // Polls the process list until the count of that id reads "0". There are at most 500
        // rounds of 10 ms, about five seconds, after which the method returns even if the session
        // is still listed.
        for (int i = 0; i < 500 && testing::scalar(*killer_, gone) != QLatin1String("0"); ++i)
            QThread::msleep(10);
    }
    // Installs an observer that watches statements as they go out. The counter only grows for
    // statements from MyConnection1, the same connection name that sent() reads, and only for
    // those that testing::isRead rejects. So reads such as the reopening SELECT are never counted,
    // and only writes are.
    void beforeChange(int n)
    {
        db::setStatementObserver([this, n](const QString& from, const QString& text) {
            // The && chain is evaluated left to right, so ++seen_ runs only for write statements
            // of the window's connection. With n = 2, the first INSERT only raises seen_ to 1, and
            // the UPDATE that follows triggers now().
            if (!done_ && from == QLatin1String("MyConnection1") && !testing::isRead(text) && ++seen_ == n)
                now();
        });
    }

private:
    // The connection id of the window, as text, taken from SELECT CONNECTION_ID() and put into
    // KILL CONNECTION and the process-list query.
    QString session_;
    std::unique_ptr<db::Connection> killer_;
    bool done_ = false;
    int seen_ = 0;
};

} // namespace

// Each test builds the table anew, opens one PersonsWindow, works it through real key and mouse
// events, and then checks three things: the statements sent on the window's connection, the rows
// read back over a separate connection, and the messages the error reporter collected.
class PersonsEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PersonsWindow> window;
    // Made anew in init() and reset in cleanup(), so each test sees only its own statements. Some
    // tests clear or replace it midway to check only what a later save sends.
    std::unique_ptr<testing::StatementRecorder> recorder;
    // deletionQuestions and saveQuestions count how often the hooks installed by openWindow were
    // called. The answer fields decide what those hooks return, and init() sets them back to yes
    // and Cancel before every test.
    int deletionQuestions = 0;
    bool deletionAnswer = true;
    int saveQuestions = 0;
    QMessageBox::StandardButton saveAnswer = QMessageBox::Cancel;

    // ---- setting up

    static void makeTable(const QString& persons = {}, const Table& table = {})
    {
        // All the SQL is joined into one string: drop, create, the built-in accounts with ids 1
        // and 2, then the optional persons. The accounts are always inserted, which is what
        // cleanup() checks for.
        testing::runSql(QStringLiteral("DROP TABLE IF EXISTS baza.lica;") + table.create() + builtInAccounts + persons);
    }

    // Shows the window as the program does and waits for its start.
    void openWindow(int lockWaitSeconds = 0)
    {
        // The settings are read here, once. A test that changes environment variables around
        // openWindow therefore gives the window those values for its whole life, even after they
        // are restored.
        db::ConnectionSettings settings = db::Settings::connection(QStringLiteral("baza"));
        // Only a positive argument overrides the setting. The default 0 leaves the lock wait the
        // settings already carry.
        if (lockWaitSeconds > 0)
            settings.lockWaitTimeoutSeconds = lockWaitSeconds;
        window = std::make_unique<PersonsWindow>(settings);
        // Replaces the window's deletion question with a counter and a fixed answer, so no modal
        // box blocks the test. Per the tests, Ctrl+Delete and the grid's delete action ask it, and
        // the "бриши" button does not.
        window->grid()->confirmDeletion = [this](QWidget*) {
            ++deletionQuestions;
            return deletionAnswer;
        };
        // Stands in for the question asked on close with unsaved changes. Its StandardButton
        // result drives the outcome: Save, Discard or Cancel.
        window->askToSave = [this](QWidget*) {
            ++saveQuestions;
            return saveAnswer;
        };
        window->show();
        window->activateWindow();
        // Key events are sent to QApplication::focusWidget(), so the window must be active before
        // any test types. Otherwise the first keys could go nowhere.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // ---- reaching the controls

    DataField* field(int n) const { return window->findChild<DataField*>(QStringLiteral("DBEdit%1").arg(n)); }
    // Looks the control up by object name each time. A name that does not exist yields nullptr,
    // which click() would then dereference.
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(QLatin1String(name)); }
    DataGrid* grid() const { return window->grid(); }
    persons::PersonsModel* model() const { return window->model(); }
    persons::PersonsModel& query() const { return window->persons(); }

    // A null point means the widget's centre. QPoint(0, 0) is also null, so the top-left corner
    // cannot be clicked explicitly through this helper.
    void click(QWidget* w, QPoint at = {})
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    }
    void clickButton(const char* name) { click(button(name)); }
    // Uses the cell's rectangle in viewport coordinates. The cell must be laid out in view, or
    // visualRect is empty and the click lands elsewhere.
    void clickCell(int row, int column)
    {
        click(grid()->viewport(), grid()->visualRect(model()->index(row, column)).center());
    }
    // Clicks into a field and replaces its text by typing.
    void retype(int n, const QString& text)
    {
        click(field(n));
        field(n)->selectAll();
        typeText(field(n), text);
    }
    // Keys as a user types them, Cyrillic included (QTest's own typing
    // takes Latin-1 only).
    static void typeText(QWidget* widget, const QString& text)
    {
        for (const QChar c : text) {
            // The key code is the upper-case code point, which for Latin letters equals Qt::Key_A
            // and the rest. The event's text carries the character itself, Cyrillic included. Each
            // character is sent as a press and then a release.
            const auto key = Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
        }
    }
    // To whichever widget has the focus, one key at a time: the first key
    // typed into a grid cell opens the cell's editor, which takes the rest.
    static void typeKeys(const QString& text)
    {
        // The focus widget is looked up again for every character, because the first key can move
        // the focus to a newly opened editor.
        for (const QChar c : text)
            typeText(QApplication::focusWidget(), QString(c));
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Sends to whatever holds the focus at that moment, so a key reaches an open cell editor
        // or field just as a user's would.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // ---- reading back

    QStringList shown() const
    {
        // Reads display text from the model, not pixels. Every row and column is included, so the
        // pending new row appears as newRow, and a row removed from the grid is simply absent.
        QStringList out;
        for (int r = 0; r < model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model()->columnCount(); ++c)
                cells << model()->index(r, c).data().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList fieldTexts() const
    {
        QStringList out;
        // Goes from Ime to Status, so index 0 is DBEdit1. QStringList(6) in the tests is the
        // matching list of six empty texts.
        for (int n = Ime; n <= Status; ++n)
            out << field(n)->text();
        return out;
    }
    static QStringList
    stored(const QString& columns = QStringLiteral("id, ime, prezime, mb, user, password, status, potpisnik"))
    {
        // A fresh connection for every read, independent of the window's session and of any lock
        // or kill affecting it. Rows are ordered by id, so expected lists follow insertion order,
        // and a SQL NULL shows as "NULL".
        auto c = testing::connect();
        return testing::rows(*c, QStringLiteral("SELECT %1 FROM lica WHERE id > 2 ORDER BY id").arg(columns));
    }
    QStringList sent() const
    {
        QStringList out;
        // Keeps only statements of the window's connection, so the test's own reads and SQL from
        // other sessions never show up here.
        for (const QString& s : recorder->statements(QStringLiteral("MyConnection1")))
            out << testing::folded(s);
        return out;
    }
    QStringList changesSent() const
    {
        QStringList out = sent();
        // Drops every copy of the window's full read, so what is left are the changes and any
        // single-row rereads. An empty result means the save sent no change.
        out.removeAll(QStringLiteral("select * FROM lica where id>2"));
        return out;
    }
    // With Mode::Collect the reporter keeps each message in this list instead of showing a box.
    // init() empties it before every test.
    static const QStringList& reported() { return desktop::ErrorReporter::instance().reported(); }

private slots:
    void initTestCase()
    {
        // The whole run uses the sandbox server. The database is created in cp1251, the character
        // set the table's texts are stored in.
        testing::useSandboxServer();
        desktop::ErrorReporter::instance().configure(QStringLiteral("persons-editor"),
                                                     desktop::ErrorReporter::Mode::Collect);
        testing::runSql(QStringLiteral("CREATE DATABASE IF NOT EXISTS baza CHARACTER SET cp1251;"));
        // The refused saves below rely on the server's strict mode.
        auto c = testing::connect();
        // Without strict mode the server would cut or replace bad values with warnings instead of
        // refusing them. The tests that expect a refused insert or update would then see rows
        // stored.
        QVERIFY(testing::scalar(*c, QStringLiteral("SELECT @@GLOBAL.sql_mode")).contains(QStringLiteral("STRICT")));
    }

    void init()
    {
        // Every test starts with no reports, both hooks answering yes and Cancel, and a new
        // recorder.
        desktop::ErrorReporter::instance().clear();
        deletionQuestions = saveQuestions = 0;
        deletionAnswer = true;
        saveAnswer = QMessageBox::Cancel;
        recorder = std::make_unique<testing::StatementRecorder>();
    }

    void cleanup()
    {
        // The window goes first so its session is closed before the check reads the table.
        window.reset();
        recorder.reset();
        auto c = testing::connect();
        // Skips the check when no lica table exists. Otherwise the two built-in accounts must come
        // out of every test unchanged, in name, user and password.
        if (testing::scalar(*c, QStringLiteral("SHOW TABLES LIKE 'lica'")).isEmpty())
            return;
        QCOMPARE(
            testing::rows(*c, QStringLiteral("SELECT id, ime, user, password FROM lica WHERE id <= 2 ORDER BY id")),
            (QStringList{"1|Администратор|admin|admin", "2|Сервис|servis|srv2019"}));
    }

    // ---- start

    void startShowsTheStoredPersonsAndOneEmptyNewRow_data()
    {
        QTest::addColumn<QString>("persons");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no person above id 2") << QString() << QStringList{newRow};
        QTest::newRow("two persons") << twoPersons
                                     << QStringList{"Марија|Петровска|1503985455012|marija|mp1503|оператор",
                                                    "Горан|Стојановски|2207979450031|goran|gs2207|шпедитер", newRow};
    }
    // Right after opening, exactly one statement has gone out, the full read. The last row is the
    // pending new row, current in both the query and the grid, with all six fields empty and the
    // focus in the first field.
    void startShowsTheStoredPersonsAndOneEmptyNewRow()
    {
        QFETCH(QString, persons);
        QFETCH(QStringList, rows);
        makeTable(persons);
        openWindow();
        QCOMPARE(reported(), QStringList());
        QCOMPARE(sent(), QStringList{"select * FROM lica where id>2"});
        QCOMPARE(shown(), rows);
        // rows.size() is a qsizetype, so it is cast to int. With no stored person, rows holds only
        // newRow and last is 0.
        const int last = static_cast<int>(rows.size()) - 1;
        QCOMPARE(query().currentRow(), last);
        QVERIFY(query().isPendingNewRow(last));
        QCOMPARE(model()->headerData(last, Qt::Vertical, persons::PersonsModel::RowStateRole).toInt(),
                 int(persons::PersonsModel::CurrentNewRow));
        QCOMPARE(grid()->currentIndex().row(), last);
        QCOMPARE(fieldTexts(), QStringList(6));
        QCOMPARE(QApplication::focusWidget(), field(Ime));
    }

    // ---- entering and saving

    void sixValuesEachWithEnterAndOneMoreEnterStoreOnePerson()
    {
        // Enter moves from each field to the next, and from the last field to "запиши". One more
        // Enter acts on that button. Until then nothing but the initial read is sent.
        makeTable();
        openWindow();
        const QStringList values{"Ана", "Ристова", "0101990455001", "ana", "tajna1", "оператор"};
        for (int n = Ime; n <= Status; ++n) {
            QCOMPARE(QApplication::focusWidget(), field(n));
            typeText(field(n), values[n - 1]);
            press(Qt::Key_Return);
        }
        QCOMPARE(QApplication::focusWidget(), button("Button1"));
        QCOMPARE(changesSent(), QStringList());
        press(Qt::Key_Return);

        QCOMPARE(reported(), QStringList());
        QCOMPARE(changesSent(),
                 QStringList{"INSERT INTO `lica` (`ime`, `prezime`, `mb`, `user`, `password`, `status`)"
                             " VALUES ('Ана', 'Ристова', '0101990455001', 'ana', 'tajna1', 'оператор')"});
        // The id is 3 because AUTO_INCREMENT continues after the two built-in accounts. potpisnik
        // takes its default 0.
        QCOMPARE(stored(), QStringList{"3|Ана|Ристова|0101990455001|ana|tajna1|оператор|0"});
        // Shown anew as stored: the server's id, first row current, no new row.
        QCOMPARE(shown(), QStringList{values.join('|')});
        // After the save the window reads the table again. The row now carries the server's id, is
        // no longer pending, and the first row is current.
        QCOMPARE(query().field("id"), db::Value::whole(3));
        QCOMPARE(query().currentRow(), 0);
        QVERIFY(!query().isPendingNewRow(0));
        QCOMPARE(fieldTexts(), values);
    }

    // A new row nobody typed into still counts when "запиши" is pressed. With no column named it
    // becomes INSERT () VALUES (), so every column takes its default.
    void saveRightAfterStartStoresARowOfDefaults()
    {
        makeTable();
        openWindow();
        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        QCOMPARE(changesSent(), QStringList{"INSERT INTO `lica` () VALUES ()"});
        QCOMPARE(stored(), QStringList{"3|NULL|NULL|NULL|NULL|NULL|NULL|0"});
        // A stored row of NULLs renders like newRow, which is why isPendingNewRow is checked as
        // well.
        QCOMPARE(shown(), QStringList{newRow});
        QVERIFY(!query().isPendingNewRow(0));
    }

    void emptyFieldsAreLeftOutOfTheInsert()
    {
        // Only status has a non-null default here. Leaving untouched columns out of the insert
        // lets the server apply 'оператор'. Naming status with NULL would be refused under strict
        // mode.
        makeTable({}, {.status = QStringLiteral("status varchar(20) NOT NULL DEFAULT 'оператор'")});
        openWindow();
        typeText(field(Ime), "Ана");
        press(Qt::Key_Return);
        // From this point the focus walks Prezime, Mb, User and on, one Enter per field. After
        // "ana" the four Enters pass Password and Status, reach "запиши", and press it.
        press(Qt::Key_Return);      // "презиме" passed over
        typeText(field(Mb), "123"); // typed, then taken away again
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Backspace);
        press(Qt::Key_Return);
        typeText(field(User), "ana");
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        QCOMPARE(reported(), QStringList());
        // Only the two columns with text are named. Mb was typed into but emptied again, so it
        // counts as untouched.
        QCOMPARE(changesSent(), QStringList{"INSERT INTO `lica` (`ime`, `user`) VALUES ('Ана', 'ana')"});
        QCOMPARE(stored(), QStringList{"3|Ана|NULL|NULL|ana|NULL|оператор|0"});
    }

    // After a save the window rereads, so a second save finds no change. It sends only that full
    // read again, and the table still holds three persons.
    void aSecondSaveWithNothingChangedSendsNoChange()
    {
        makeTable(twoPersons);
        openWindow();
        typeText(field(Ime), "Ана");
        clickButton("Button1");
        QCOMPARE(changesSent().size(), 1);
        recorder->clear();
        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        QCOMPARE(sent(), QStringList{"select * FROM lica where id>2"});
        QCOMPARE(stored().size(), 3);
    }

    // Checks the bytes the server stored, in hex, against the window's own Windows-1251 encoding
    // of the same text. How any client decodes the column has no part in the comparison.
    void cyrillicNamesTravelAsWindows1251()
    {
        makeTable();
        openWindow();
        const QString name = QStringLiteral("Љубица"), surname = QStringLiteral("Ѓорѓиевска-Ќосева");
        typeText(field(Ime), name);
        press(Qt::Key_Return);
        typeText(field(Prezime), surname);
        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        const auto hex = [](const QString& s) {
            return QString::fromLatin1(db::windows1251().encode(s).toHex().toUpper());
        };
        QCOMPARE(stored("HEX(ime), HEX(prezime)"), QStringList{hex(name) + '|' + hex(surname)});
        QCOMPARE(shown(), QStringList{name + '|' + surname + "||||"});
    }

    // ---- "нов корисник" and "бриши"

    void newPersonTwiceWithoutTypingLeavesOneNewRow()
    {
        // Pressing "нов корисник" on an untouched new row does not add a second one. The count
        // stays at two stored rows plus one new row.
        makeTable(twoPersons);
        openWindow();
        clickButton("BitBtn1");
        clickButton("BitBtn1");
        QCOMPARE(shown().size(), 3);
        QCOMPARE(shown().last(), newRow);
        QVERIFY(query().isPendingNewRow(2));
        QCOMPARE(QApplication::focusWidget(), field(Ime));

        // A new row typed into is kept when the next one starts.
        typeText(field(Ime), "Ана");
        clickButton("BitBtn1");
        typeText(field(Ime), "Бојан");
        clickButton("BitBtn1");
        // mid(2) skips the two stored persons. The two typed rows are kept, followed by the fresh
        // untouched one.
        QCOMPARE(shown().mid(2), (QStringList{"Ана|||||", "Бојан|||||", newRow}));
        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        // The last new row, untouched, is stored too, as a row of defaults.
        QCOMPARE(changesSent(),
                 (QStringList{"INSERT INTO `lica` (`ime`) VALUES ('Ана')",
                              "INSERT INTO `lica` (`ime`) VALUES ('Бојан')", "INSERT INTO `lica` () VALUES ()"}));
    }

    // The first "бриши" removes the pending new row outright, typed text and all. The current row
    // then becomes the last stored person, whom the second press marks for deletion. No question
    // is asked, and nothing reaches the server before "запиши".
    void deleteDropsTheNewRowThenMarksTheCurrentPerson()
    {
        makeTable(twoPersons);
        openWindow();
        typeText(field(Ime), "Ана"); // goes with the new row
        clickButton("BitBtn2");
        QCOMPARE(shown().size(), 2);
        QCOMPARE(fieldTexts().first(), "Горан");
        clickButton("BitBtn2");
        QCOMPARE(shown(), QStringList{"Марија|Петровска|1503985455012|marija|mp1503|оператор"});
        QCOMPARE(fieldTexts().first(), "Марија");
        QCOMPARE(changesSent(), QStringList()); // nothing asked, nothing sent yet
        QCOMPARE(deletionQuestions, 0);
        QCOMPARE(stored().size(), 2);

        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        // The deletion is sent only on save, keyed by id alone.
        QCOMPARE(changesSent(), QStringList{"DELETE FROM `lica` WHERE `id`=4"});
        QCOMPARE(stored("id"), QStringList{"3"});
    }

    // With an empty table, the first "бриши" removes the only row, the new one. The second finds
    // nothing and reports, rather than failing.
    void deleteWithNoRowAtAllReportsAnEmptyDataset()
    {
        makeTable();
        openWindow();
        clickButton("BitBtn2");
        QCOMPARE(shown(), QStringList());
        QCOMPARE(reported(), QStringList());
        clickButton("BitBtn2");
        QCOMPARE(reported(), QStringList{"There is no person to delete."});
        // Typing starts a new row again.
        typeText(field(Ime), "Ана");
        clickButton("Button1");
        QCOMPARE(stored("ime"), QStringList{"Ана"});
    }

    // ---- fields and grid share the current row

    void fieldAndGridShowEachOthersChanges()
    {
        // Clicking a stored row makes the untouched new row go. The fields then follow the clicked
        // row.
        makeTable(twoPersons);
        openWindow();
        clickCell(0, 0);
        QCOMPARE(shown().size(), 2); // the untouched new row went
        QCOMPARE(fieldTexts().first(), "Марија");

        retype(Ime, "Мара");
        press(Qt::Key_Return); // leaving the field writes the row
        QCOMPARE(model()->index(0, 0).data().toString(), "Мара");

        clickCell(0, 1);
        typeKeys("Пет"); // the first key opens the cell's editor
        press(Qt::Key_Return);
        QCOMPARE(model()->index(0, 1).data().toString(), "Пет");
        QCOMPARE(field(Prezime)->text(), "Пет");
        // Enter in an open cell editor writes the cell and moves the current cell one column
        // right.
        QCOMPARE(grid()->currentIndex(), model()->index(0, 2)); // Enter went on to the next cell

        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        // Both changes leave as one UPDATE, keyed by id and by the old value of each changed
        // column only. A row changed elsewhere in those columns then matches nothing.
        QCOMPARE(changesSent(),
                 QStringList{"UPDATE `lica` SET `ime`='Мара', `prezime`='Пет'"
                             " WHERE `id`=3 AND `ime`='Марија' AND `prezime`='Петровска'"});
    }

    // Esc in a field restores the row's current value and selects it. Return then finds nothing to
    // write, and the save sends no change.
    void escapeTakesBackTheTypingOfTheField()
    {
        makeTable(twoPersons);
        openWindow();
        clickCell(0, 0);
        retype(Ime, "Мара");
        press(Qt::Key_Escape);
        QCOMPARE(field(Ime)->text(), "Марија");
        QCOMPARE(field(Ime)->selectedText(), "Марија");
        press(Qt::Key_Return);
        QVERIFY(!query().hasUnappliedChanges());
        clickButton("Button1");
        QCOMPARE(changesSent(), QStringList());
    }

    // A bigint column makes the field drop letters while typing, so "1a2" becomes "12". A '-' gets
    // through, and the value is refused only when the field is left. The message names the label
    // caption "ЕМБГ".
    void numericColumnRefusesLettersAndValuesItCannotTake()
    {
        makeTable({}, {.mb = QStringLiteral("mb bigint DEFAULT NULL")});
        openWindow();
        click(field(Mb));
        typeText(field(Mb), "1a2");
        QCOMPARE(field(Mb)->text(), "12");
        field(Mb)->selectAll();
        typeText(field(Mb), "1-2");
        press(Qt::Key_Return);
        QCOMPARE(reported(),
                 QStringList{
                     "\"ЕМБГ\" takes a whole number, and '1-2' is not one: correct it, or press Esc to take it back."});
        QCOMPARE(QApplication::focusWidget(), field(Mb));
        QCOMPARE(field(Mb)->selectedText(), "1-2");

        // The refused text stays selected, so typing replaces it. Once the value is accepted,
        // Enter moves on to the next field.
        typeText(field(Mb), "1503985455012");
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(User));
        clickButton("Button1");
        QCOMPARE(reported().size(), 1);
        QCOMPARE(stored("mb"), QStringList{"1503985455012"});
    }

    // Both mouse buttons must be held back by a refused value, not only the left.
    void aRefusedValueHoldsTheFocusAgainstAClickIntoTheGrid_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left click on another person") << Qt::LeftButton;
        QTest::newRow("right click on another person") << Qt::RightButton;
    }
    void aRefusedValueHoldsTheFocusAgainstAClickIntoTheGrid()
    {
        QFETCH(Qt::MouseButton, button);
        makeTable(twoPersons, {.mb = QStringLiteral("mb bigint DEFAULT NULL")});
        openWindow();
        clickCell(0, 0);
        retype(Mb, "1-2");
        // The chosen button goes to the second person's first cell, the row the refusal must keep
        // the grid from moving to.
        QTest::mouseClick(grid()->viewport(), button, {}, grid()->visualRect(model()->index(1, 0)).center());

        QCOMPARE(reported(),
                 QStringList{
                     "\"ЕМБГ\" takes a whole number, and '1-2' is not one: correct it, or press Esc to take it back."});
        // The click did not happen: same person, the typing still there.
        QCOMPARE(QApplication::focusWidget(), field(Mb));
        QCOMPARE(query().currentRow(), 0);
        QCOMPARE(field(Ime)->text(), "Марија");
        QCOMPARE(field(Mb)->text(), "1-2");
        QCOMPARE(field(Mb)->selectedText(), "1-2");

        press(Qt::Key_Escape);
        // Esc brings back the stored value, after which the grid takes clicks again. The save then
        // has nothing to send, and the single report is the earlier refusal.
        QCOMPARE(field(Mb)->text(), "1503985455012");
        clickCell(1, 0);
        QCOMPARE(field(Ime)->text(), "Горан");
        clickButton("Button1");
        QCOMPARE(reported().size(), 1);
        QCOMPARE(changesSent(), QStringList());
    }

    // Row 2 is the untouched new row, whose removal leaves person 4 as the current row. Row 0
    // stays on person 3. surname is that person's stored prezime, which appears in the WHERE
    // clause.
    void leavingTheGridWithoutTypingDropsTheNewRow_data()
    {
        QTest::addColumn<int>("clickedRow");
        QTest::addColumn<QString>("changedPerson");
        QTest::addColumn<QString>("surname");
        QTest::newRow("the new row itself") << 2 << "4"
                                            << "Стојановски";
        QTest::newRow("a stored row") << 0 << "3"
                                      << "Петровска";
    }
    void leavingTheGridWithoutTypingDropsTheNewRow()
    {
        QFETCH(int, clickedRow);
        QFETCH(QString, changedPerson);
        QFETCH(QString, surname);
        makeTable(twoPersons);
        openWindow();
        // Clicking column 1 leaves the focus in the grid. The untouched new row goes only when the
        // focus then moves to a field.
        clickCell(clickedRow, 1);
        QCOMPARE(QApplication::focusWidget(), grid());
        click(field(Prezime));
        QCOMPARE(shown().size(), 2);
        QVERIFY(!query().isPendingNewRow(query().currentRow()));
        QCOMPARE(field(Ime)->text(), changedPerson == "3" ? "Марија" : "Горан");

        // What is typed next changes that person.
        field(Prezime)->selectAll();
        typeText(field(Prezime), "Нова");
        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        QCOMPARE(changesSent(),
                 QStringList{"UPDATE `lica` SET `prezime`='Нова' WHERE `id`=" + changedPerson + " AND `prezime`='"
                             + surname + "'"});
    }

    // The grid's columns are 0 ime to 5 status. Tab goes right, and Enter at the last column wraps
    // to column 0 of the next row. Backtab at column 0 wraps back to column 5 of the row above.
    void tabAndEnterGoFromCellToCellAndPastTheLastRow()
    {
        makeTable(twoPersons);
        openWindow();
        clickCell(0, 4);
        press(Qt::Key_Tab);
        QCOMPARE(grid()->currentIndex(), model()->index(0, 5));
        press(Qt::Key_Return);
        QCOMPARE(grid()->currentIndex(), model()->index(1, 0));
        QCOMPARE(field(Ime)->text(), "Горан");
        press(Qt::Key_Backtab);
        QCOMPARE(grid()->currentIndex(), model()->index(0, 5));
        press(Qt::Key_Down);
        QCOMPARE(grid()->currentIndex(), model()->index(1, 5));
        // Past the last row a new row starts; past its last cell the grid
        // stays put while nobody typed into it.
        press(Qt::Key_Tab);
        QCOMPARE(grid()->currentIndex(), model()->index(2, 0));
        QVERIFY(query().isPendingNewRow(2));
        for (int i = 0; i < 6; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(grid()->currentIndex(), model()->index(2, 5));
        // Down on an untouched new row adds nothing. Up leaves that row and removes it, which
        // restores two rows.
        press(Qt::Key_Down);
        QCOMPARE(shown().size(), 3);
        QCOMPARE(QApplication::focusWidget(), grid());
        press(Qt::Key_Up);
        QCOMPARE(shown().size(), 2);
        QCOMPARE(grid()->currentIndex(), model()->index(1, 5));

        // Ctrl+Tab leaves the grid, either way.
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), button("BitBtn1"));
        clickCell(0, 0);
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), button("Button1"));
        QCOMPARE(reported(), QStringList());
    }

    void everyKeyThatLeavesACellMovesOneCell_data()
    {
        // With typed true the keys open the cell's editor, so the same key must both write the
        // value and move exactly one cell, not two.
        QTest::addColumn<bool>("typed"); // into the cell first, which opens its editor
        QTest::addColumn<int>("key");
        QTest::newRow("Enter after typing") << true << int(Qt::Key_Return);
        QTest::newRow("Enter of the keypad after typing") << true << int(Qt::Key_Enter);
        QTest::newRow("Tab after typing") << true << int(Qt::Key_Tab);
        QTest::newRow("Enter") << false << int(Qt::Key_Return);
        QTest::newRow("Tab") << false << int(Qt::Key_Tab);
    }
    void everyKeyThatLeavesACellMovesOneCell()
    {
        QFETCH(bool, typed);
        QFETCH(int, key);
        makeTable(twoPersons);
        openWindow();
        clickCell(0, 0);
        if (typed)
            typeKeys("Мара");
        press(Qt::Key(key));
        // Whatever the editor still has queued runs before the look.
        QTest::qWait(50);
        QCOMPARE(grid()->currentIndex(), model()->index(0, 1));
        QCOMPARE(model()->index(0, 0).data().toString(), typed ? "Мара" : "Марија");
        press(Qt::Key(key));
        QTest::qWait(50);
        QCOMPARE(grid()->currentIndex(), model()->index(0, 2));
        QCOMPARE(reported(), QStringList());
    }

    // For row 0 the first name changes to "Гоце". For row 2 the new row itself gets the name and
    // is stored as a third person.
    void typingRightAfterAClickOnTheCurrentCellEditsThatCell_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("rows");
        // "Г" is also how the other person's name begins: typing must not go looking for it.
        QTest::newRow("a stored person") << 0
                                         << QStringList{"Гоце|Петровска|1503985455012|marija|mp1503|оператор",
                                                        "Горан|Стојановски|2207979450031|goran|gs2207|шпедитер"};
        QTest::newRow("the new row") << 2
                                     << QStringList{"Марија|Петровска|1503985455012|marija|mp1503|оператор",
                                                    "Горан|Стојановски|2207979450031|goran|gs2207|шпедитер",
                                                    "Гоце|||||"};
    }
    void typingRightAfterAClickOnTheCurrentCellEditsThatCell()
    {
        QFETCH(int, row);
        QFETCH(QStringList, rows);
        makeTable(twoPersons);
        openWindow();
        // The window starts on the new row, row 2, so only row 0 needs moving. Clicking column 1
        // and pressing Backtab makes (0, 0) current without a click on that cell.
        if (row != query().currentRow()) {
            clickCell(row, 1);
            press(Qt::Key_Backtab);
        }
        QCOMPARE(grid()->currentIndex(), model()->index(row, 0));
        // This click lands on the cell that is already current, followed at once by keys. They
        // must open the editor there, not jump to a row whose text begins with the same letter.
        clickCell(row, 0); // the current cell, and no pause before the keys
        typeKeys("Гоце");
        press(Qt::Key_Return);
        QCOMPARE(shown(), rows);
        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        QCOMPARE(stored("ime"), row == 0 ? (QStringList{"Гоце", "Горан"}) : (QStringList{"Марија", "Горан", "Гоце"}));
    }

    void typedTextIsWrittenBeforeAButtonActs_data()
    {
        QTest::addColumn<bool>("inGrid");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("stored");
        // changed is person 3 with the new prezime. added is a new third person with prezime only,
        // so ime stays NULL.
        const QStringList changed{"Марија|Нова", "Горан|Стојановски"};
        const QStringList added{"Марија|Петровска", "Горан|Стојановски", "NULL|Нова"};
        QTest::newRow("field of a person, запиши") << false << 0 << "Button1" << changed;
        QTest::newRow("field of a person, нов корисник") << false << 0 << "BitBtn1" << changed;
        QTest::newRow("field of the new row, нов корисник") << false << 2 << "BitBtn1" << added;
        QTest::newRow("open cell of a person, запиши") << true << 0 << "Button1" << changed;
        QTest::newRow("open cell of a person, нов корисник") << true << 0 << "BitBtn1" << changed;
        QTest::newRow("open cell of the new row, запиши") << true << 2 << "Button1" << added;
        QTest::newRow("open cell of the new row, нов корисник") << true << 2 << "BitBtn1" << added;
    }
    void typedTextIsWrittenBeforeAButtonActs()
    {
        QFETCH(bool, inGrid);
        QFETCH(int, row);
        QFETCH(QString, button);
        QFETCH(QStringList, stored);
        makeTable(twoPersons);
        openWindow();
        // In the field cases for row 2 no click is needed, as the fields already show the new row.
        if (inGrid || row != query().currentRow()) // the fields start on the new row
            clickCell(row, 1);
        if (inGrid) {
            typeKeys("Нова"); // the cell's editor stays open
            QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        } else {
            retype(Prezime, "Нова");
        }
        // "нов корисник" is followed by "запиши", since only that saves. The text typed before it
        // must already be in its row by then.
        clickButton(qPrintable(button));
        if (button != "Button1")
            clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        // What "нов корисник" started last is stored too, as a row of defaults.
        if (button != "Button1")
            stored << "NULL|NULL";
        // this-> reaches the member function, because the fetched local list is also called
        // stored.
        QCOMPARE(this->stored("ime, prezime"), stored);
    }

    void gridDeletesOnlyAfterTheQuestion_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Ctrl+Delete, yes") << false << true;
        QTest::newRow("Ctrl+Delete, no") << false << false;
        QTest::newRow("context menu, yes") << true << true;
        QTest::newRow("context menu, no") << true << false;
    }
    void gridDeletesOnlyAfterTheQuestion()
    {
        QFETCH(bool, fromMenu);
        QFETCH(bool, answer);
        makeTable(twoPersons);
        openWindow();
        // Any cell of person 3 will do. The click also removes the untouched new row, so two rows
        // remain.
        clickCell(0, 2);
        deletionAnswer = answer;
        // The grid's delete action stands for the context menu's entry. Both paths, like
        // Ctrl+Delete, must go through the question hook exactly once.
        if (fromMenu)
            grid()->deleteRowAction()->trigger();
        else
            press(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(deletionQuestions, 1);
        // A yes removes the row from the grid at once. The DELETE still goes out only with
        // "запиши".
        QCOMPARE(shown().size(), answer ? 1 : 2);
        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        QCOMPARE(changesSent(), answer ? QStringList{"DELETE FROM `lica` WHERE `id`=3"} : QStringList());
    }

    void thePasswordIsNeverShownInTheClear()
    {
        makeTable(twoPersons);
        openWindow();
        clickCell(0, 0);
        // The field holds the real text, so the test checks what is displayed, not what is stored.
        DataField* secret = field(Password);
        QCOMPARE(secret->text(), "mp1503");
        QCOMPARE(secret->echoMode(), QLineEdit::Password);
        QVERIFY(!secret->displayText().contains("mp1503"));

        // shownText for the password column must be non-empty yet hide the value. For the user
        // column, index 3, it is the plain text.
        auto* delegate = static_cast<persons::CellDelegate*>(grid()->itemDelegate());
        const QModelIndex cell = model()->index(0, 4);
        QVERIFY(!delegate->shownText(cell).isEmpty());
        QVERIFY(!delegate->shownText(cell).contains("mp1503"));
        QCOMPARE(delegate->shownText(model()->index(0, 3)), "marija");

        // Painted alike whatever the password: the pixels carry nothing of it.
        const auto cellImage = [this](int column) {
            return grid()->viewport()->grab(grid()->visualRect(model()->index(1, column))).toImage();
        };
        const auto fieldImage = [secret] { return secret->grab().toImage(); };
        clickCell(1, 0);
        const QImage passwordBefore = cellImage(4), userBefore = cellImage(3), fieldBefore = fieldImage();
        // Values are set straight through the query, bypassing any editor. The field follows
        // because row 1 is current. Equal pictures before and after mean the password leaves no
        // trace in what is painted.
        query().setValue(1, query().columnIndex("password"), db::Value::text("zq9876"));
        query().setValue(1, query().columnIndex("user"), db::Value::text("zqcdef"));
        QCOMPARE(secret->text(), "zq9876");
        QCOMPARE(cellImage(4), passwordBefore);
        QCOMPARE(fieldImage(), fieldBefore);
        // Changing user in the same way does alter its pixels, which shows the grab comparison can
        // see a change at all.
        QVERIFY(cellImage(3) != userBefore); // the same way, a shown column does change

        // Nor copied out of the grid in the clear; other cells copy as usual.
        QApplication::clipboard()->clear();
        clickCell(1, 4);
        // Both copy shortcuts are tried on the password cell, and neither may put the password on
        // the clipboard.
        press(Qt::Key_C, Qt::ControlModifier);
        press(Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(!QApplication::clipboard()->text().contains("zq9876"));
        clickCell(1, 3);
        press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), "zqcdef");

        // Typed into the grid in password mode as well.
        clickCell(1, 4);
        // F2 opens the cell editor, which must also hide what it shows while holding the real
        // text.
        press(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->echoMode(), QLineEdit::Password);
        QCOMPARE(editor->text(), "zq9876");
    }

    // ---- failures

    void aRefusedSaveKeepsTheRowsAndARetryStoresNothingTwice_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("badField");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("good");
        QTest::addColumn<QString>("error");
        // keys goes into create(). The check needs exactly 13 characters in mb, and the unique key
        // clashes with person 3's user. badField picks the field that gets the bad value, and
        // error is what the report says after the person's name.
        QTest::newRow("check constraint") << ", CONSTRAINT mb_13 CHECK (CHAR_LENGTH(mb) = 13)" << int(Mb) << "12345"
                                          << "1234567890123"
                                          << "CONSTRAINT `mb_13` failed for `baza`.`lica`";
        QTest::newRow("duplicate user") << ", UNIQUE KEY (user)" << int(User) << "marija"
                                        << "marija2"
                                        << "the user name marija is already taken";
    }
    void aRefusedSaveKeepsTheRowsAndARetryStoresNothingTwice()
    {
        QFETCH(QString, keys);
        QFETCH(int, badField);
        QFETCH(QString, bad);
        QFETCH(QString, good);
        QFETCH(QString, error);
        makeTable(twoPersons, {.keys = keys});
        openWindow();
        // Ана is typed into the first new row, then a second new row is started. retype moves the
        // focus, which writes Бојан's name before the bad value replaces the field's text.
        typeText(field(Ime), "Ана");
        clickButton("BitBtn1");
        typeText(field(Ime), "Бојан");
        retype(badField, bad);
        clickButton("Button1");

        // Ана's insert went through. Only Бојан is named, with the server's reason in the window's
        // words.
        QCOMPARE(reported(), QStringList{"Update failed. These persons were not saved:\nБојан: " + error + "."});
        QCOMPARE(stored("ime"), (QStringList{"Марија", "Горан", "Ана"}));
        // After a partly refused save there is no reread. Four rows remain, and row 3 still holds
        // the bad value in model column badField minus one.
        QCOMPARE(shown().size(), 4); // as edited: no reopen
        QCOMPARE(shown().at(2), "Ана|||||");
        QCOMPARE(model()->index(3, badField - 1).data().toString(), bad);
        QCOMPARE(field(badField)->text(), bad);

        recorder->clear();
        retype(badField, good);
        clickButton("Button1");
        QCOMPARE(reported().size(), 1);
        // The second save sends one statement, Бојан's insert. Ана was stored the first time and
        // is not sent again.
        QCOMPARE(changesSent().size(), 1); // Бојан only
        QVERIFY(changesSent().first().startsWith("INSERT INTO `lica` (`ime`, "));
        QCOMPARE(stored("ime"), (QStringList{"Марија", "Горан", "Ана", "Бојан"}));
        QCOMPARE(shown().size(), 4);
    }

    // Another session holds lica while a save waits: the window keeps its
    // events going, takes no keys and no close meanwhile (none is replayed
    // afterwards), the save ends after the bounded wait naming that session,
    // and the change stays for the next save, which stores it.
    void aSaveThatWaitsForTheTableKeepsTheWindowAliveAndLosesNothing()
    {
        makeTable(twoPersons);
        // A lock wait of 2 seconds bounds the save's wait for the table, keeping the test short.
        openWindow(2);
        retype(Ime, "Ана"); // into the new row the window starts with
        testing::OtherClientLock holder(QStringLiteral("baza.lica"));

        // The ticks are counted while clickButton is still inside the save. At 100 ms a tick, ten
        // or more show the event loop ran for about a second or longer during the wait.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(100);
        // Fires during the wait. The keys and the close it sends must be ignored then, and not
        // replayed after the save returns.
        QTimer::singleShot(500, [this] {
            typeText(field(Prezime), "XYZ");
            window->close();
        });
        // The text is taken before the save, so it can be compared once the queued keys had their
        // chance.
        const QString prezime = field(Prezime)->text();
        clickButton("Button1");

        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QCOMPARE(reported().size(), 1);
        QVERIFY2(
            reported().first().contains(QStringLiteral("Table lica is in use by another session: connection %1, root@")
                                            .arg(holder.connectionId())),
            qPrintable(reported().first()));
        QVERIFY(window->isVisible());
        QCOMPARE(field(Prezime)->text(), prezime);
        QCOMPARE(field(Ime)->text(), QStringLiteral("Ана"));

        // Once the lock is gone the table still shows only the two persons. The change was kept,
        // and the next save stores it without a new report.
        holder.release();
        QCOMPARE(stored("ime"), (QStringList{"Марија", "Горан"}));
        clickButton("Button1");
        QCOMPARE(reported().size(), 1);
        QCOMPARE(stored("ime"), (QStringList{"Марија", "Горан", "Ана"}));
    }

    void aRefusedPersonDoesNotStopTheOthers_data()
    {
        // The ALTER runs after makeTable. A unique user key clashes with person 3. A NOT NULL
        // column without a default makes any insert that leaves it out fail under strict mode. An
        // empty storedAfterFix ends the test before the retry.
        QTest::addColumn<QString>("alter"); // the table as another installation has it
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("storedAfterFix");
        QTest::newRow("a user name taken") << "ADD UNIQUE KEY uq_user (user)"
                                           << "the user name marija is already taken"
                                           << "Ана|marija2|0";
        QTest::newRow("a column the window does not show, without default")
            << "ADD oddel int(11) NOT NULL"
            << "the column oddel, which this window does not show, has no default value: the database needs a "
               "default for it"
            << QString();
    }
    void aRefusedPersonDoesNotStopTheOthers()
    {
        QFETCH(QString, alter);
        QFETCH(QString, reason);
        QFETCH(QString, storedAfterFix);
        makeTable(twoPersons);
        testing::runSql("ALTER TABLE baza.lica " + alter + ";");
        openWindow();
        typeText(field(Ime), "Ана");
        // The new row gets a name and a clashing user. Clicking person 4's cell writes it and
        // moves there for the second change.
        retype(User, "marija");
        clickCell(1, 1);
        retype(Prezime, "Нов");
        clickButton("Button1");

        // Both statements go out even though the first is refused, and the update of person 4 is
        // stored.
        QCOMPARE(changesSent(),
                 (QStringList{"INSERT INTO `lica` (`ime`, `user`) VALUES ('Ана', 'marija')",
                              "UPDATE `lica` SET `prezime`='Нов' WHERE `id`=4 AND `prezime`='Стојановски'"}));
        QCOMPARE(reported(), QStringList{"Update failed. These persons were not saved:\nАна: " + reason + "."});
        QCOMPARE(stored("ime, prezime"), (QStringList{"Марија|Петровска", "Горан|Нов"}));
        // The refused person stays as typed, marked; the stored one is not.
        QCOMPARE(shown().at(2), "Ана|||marija||");
        // The refused new row is marked ConflictRow. Person 4, current and stored, is an ordinary
        // CurrentRow.
        QCOMPARE(model()->headerData(2, Qt::Vertical, persons::PersonsModel::RowStateRole).toInt(),
                 int(persons::PersonsModel::ConflictRow));
        QCOMPARE(model()->headerData(1, Qt::Vertical, persons::PersonsModel::RowStateRole).toInt(),
                 int(persons::PersonsModel::CurrentRow));
        QVERIFY(query().hasUnappliedChanges());
        if (storedAfterFix.isEmpty())
            return;

        // Corrected, it alone goes with the next save.
        recorder->clear();
        // Clicking the refused row's user cell makes it current, so the field edits that row.
        clickCell(2, 3);
        retype(User, "marija2");
        clickButton("Button1");
        QCOMPARE(reported().size(), 1);
        QCOMPARE(changesSent(), QStringList{"INSERT INTO `lica` (`ime`, `user`) VALUES ('Ана', 'marija2')"});
        // The retried insert stores the corrected user, and potpisnik takes its default 0.
        QCOMPARE(stored("ime, user, potpisnik").last(), storedAfterFix);
        QVERIFY(!query().hasUnappliedChanges());
    }

    // ---- a lost connection

    void aLostSessionIsMadeAgainAndTheNextSaveStoresTheRestOnce_data()
    {
        // The cut strikes before the n-th change. 0 means the session is gone before the save
        // starts, so nothing is saved, just as with 1.
        QTest::addColumn<int>("cutBefore"); // the change the cut meets; 0: the session is gone before the save
        QTest::addColumn<QString>("told");  // what the message says after its first line
        QTest::addColumn<QStringList>("storedAfterCut");
        const QStringList changes{"INSERT INTO `lica` (`ime`) VALUES ('Ана')",
                                  "UPDATE `lica` SET `prezime`='Нов' WHERE `id`=4 AND `prezime`='Стојановски'",
                                  "DELETE FROM `lica` WHERE `id`=3"};
        const QString waiting = QStringLiteral("Not yet saved, kept for the next \"запиши\": ");
        // With the cut before change n, changes 1 to n-1 are stored and named as saved, and the
        // rest are listed as waiting. For example, 3 stores Ана and Горан's new surname, and
        // leaves the deletion of person 3.
        QTest::newRow("gone while the window was idle")
            << 0 << "Nothing was saved.\n" + waiting + "Ана (new), Горан Нов (changed), Марија Петровска (deleted)."
            << QStringList{"Марија|Петровска", "Горан|Стојановски"};
        QTest::newRow("cut before the first change")
            << 1 << "Nothing was saved.\n" + waiting + "Ана (new), Горан Нов (changed), Марија Петровска (deleted)."
            << QStringList{"Марија|Петровска", "Горан|Стојановски"};
        QTest::newRow("cut before the second change")
            << 2 << "Saved: Ана (new).\n" + waiting + "Горан Нов (changed), Марија Петровска (deleted)."
            << QStringList{"Марија|Петровска", "Горан|Стојановски", "Ана|NULL"};
        QTest::newRow("cut before the third change")
            << 3 << "Saved: Ана (new), Горан Нов (changed).\n" + waiting + "Марија Петровска (deleted)."
            << QStringList{"Марија|Петровска", "Горан|Нов", "Ана|NULL"};
    }
    void aLostSessionIsMadeAgainAndTheNextSaveStoresTheRestOnce()
    {
        QFETCH(int, cutBefore);
        QFETCH(QString, told);
        QFETCH(QStringList, storedAfterCut);
        makeTable(twoPersons);
        openWindow();
        // The id comes from the window's own connection, which is the session SessionCut kills.
        const QString session = testing::scalar(window->connection(), QStringLiteral("SELECT CONNECTION_ID()"));
        // Three changes in the order they go out. The new row is typed first, then person 4's
        // surname is changed, then person 3 is marked for deletion with "бриши".
        typeText(field(Ime), "Ана");
        clickCell(1, 1);
        retype(Prezime, "Нов");
        clickCell(0, 0);
        clickButton("BitBtn2");
        const QStringList changes{"INSERT INTO `lica` (`ime`) VALUES ('Ана')",
                                  "UPDATE `lica` SET `prezime`='Нов' WHERE `id`=4 AND `prezime`='Стојановски'",
                                  "DELETE FROM `lica` WHERE `id`=3"};

        recorder.reset(); // the cut watches the statements instead
        {
            // The scope ends the SessionCut, so its destructor clears the observer before the
            // checks and before the new recorder is made.
            SessionCut cut(session);
            if (cutBefore == 0)
                cut.now();
            else
                cut.beforeChange(cutBefore);
            clickButton("Button1");
            QVERIFY(cut.done());
        }
        QCOMPARE(reported().size(), 1);
        const QString message = reported().first();
        QVERIFY2(message.startsWith("The connection to the server was lost ("), qPrintable(message));
        // The first line names the cause and ends by saying the window connected again. The lines
        // after it hold the told text.
        QVERIFY2(message.section('\n', 0, 0).endsWith("; the window has connected again."), qPrintable(message));
        QCOMPARE(message.section('\n', 1), told);
        QCOMPARE(stored("ime, prezime"), storedAfterCut);
        QVERIFY(query().hasUnappliedChanges());

        // The next save, on the new session, sends what is still waiting, once.
        recorder = std::make_unique<testing::StatementRecorder>();
        clickButton("Button1");
        QCOMPARE(reported().size(), 1);
        // The next save resends only what did not get through. For example, cutBefore 2 gives
        // mid(1): the update and the delete. 0 and 1 both give mid(0), all three.
        QCOMPARE(changesSent(), changes.mid(std::max(cutBefore, 1) - 1));
        // The end state matches every case: person 3 gone, person 4 with the new surname, and Ана
        // with no surname.
        QCOMPARE(stored("ime, prezime"), (QStringList{"Горан|Нов", "Ана|NULL"}));
        QVERIFY(!query().hasUnappliedChanges());
    }

    // ---- other users changing the same persons meanwhile

    void changesOfPersonsOthersChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("elsewhere");
        // conflict is how the report describes person 4 after the first save, and it decides
        // whether a reread of person 4 is expected. thenSent is what the second save sends, and
        // reportedAgain whether it fails again and keeps the change.
        QTest::addColumn<QString>("conflict"); // what the message says of person 4; empty: no conflict
        QTest::addColumn<QStringList>("afterSave");
        QTest::addColumn<QString>("then"); // what the operator does about it, before saving again
        QTest::addColumn<QStringList>("thenSent");
        QTest::addColumn<bool>("reportedAgain");
        QTest::addColumn<QStringList>("stored");
        // The statements run on another connection between the edit and the save. They either
        // delete person 4 or change the same column, ime, that the window updates.
        const QString deleted = QStringLiteral("DELETE FROM baza.lica WHERE id = 4;");
        const QString sameColumn = QStringLiteral("UPDATE baza.lica SET ime = 'Туѓо' WHERE id = 4;");
        const QString gone = QStringLiteral("deleted by another user"),
                      changed = QStringLiteral("changed by another user");
        const QStringList withoutPerson4{"Марија|Петровска", "Нов|NULL"};
        const QStringList theirs{"Марија|Петровска", "Туѓо|Стојановски", "Нов|NULL"};
        const QStringList mine{"Марија|Петровска", "Ѓорѓи|Стојановски", "Нов|NULL"};
        // The overwrite carries no old-value checks, unlike the first UPDATE, so it ignores what
        // others did to the row.
        const QString overwrite = QStringLiteral("UPDATE `lica` SET `ime`='Ѓорѓи' WHERE `id`=4");
        // After a deletion elsewhere, "бриши" drops the local change with nothing sent. Esc
        // rereads the row and finds it gone. "запиши" tries the overwrite, matches nothing,
        // rereads and reports again.
        QTest::newRow("deleted, then бриши")
            << deleted << gone << withoutPerson4 << "бриши" << QStringList() << false << withoutPerson4;
        QTest::newRow("deleted, then Esc")
            << deleted << gone << withoutPerson4 << "Esc" << QStringList{rowRead} << false << withoutPerson4;
        QTest::newRow("deleted, then запиши") << deleted << gone << withoutPerson4 << "запиши"
                                              << QStringList{overwrite, rowRead} << true << withoutPerson4;
        // With ime changed elsewhere, "запиши" overwrites with the local value. Esc and "вчитај
        // повторно" reread and keep the other user's value.
        QTest::newRow("same column changed, then запиши")
            << sameColumn << changed << theirs << "запиши" << QStringList{overwrite} << false << mine;
        QTest::newRow("same column changed, then Esc")
            << sameColumn << changed << theirs << "Esc" << QStringList{rowRead} << false << theirs;
        QTest::newRow("same column changed, then вчитај повторно")
            << sameColumn << changed << theirs << "вчитај повторно" << QStringList{rowRead} << false << theirs;
        // A change to prezime elsewhere is no conflict, because the UPDATE checks only the old
        // ime. The save succeeds, and both changes end up stored.
        QTest::newRow("another column changed")
            << "UPDATE baza.lica SET prezime = 'Туѓа' WHERE id = 4;" << QString()
            << QStringList{"Марија|Петровска", "Ѓорѓи|Туѓа", "Нов|NULL"} << QString() << QStringList() << false
            << QStringList{"Марија|Петровска", "Ѓорѓи|Туѓа", "Нов|NULL"};
    }
    void changesOfPersonsOthersChangedMeanwhile()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QString, conflict);
        QFETCH(QStringList, afterSave);
        QFETCH(QString, then);
        QFETCH(QStringList, thenSent);
        QFETCH(bool, reportedAgain);
        QFETCH(QStringList, stored);
        makeTable(twoPersons);
        openWindow();
        clickCell(1, 0);
        retype(Ime, "Ѓорѓи");
        // Enter writes the edited name into person 4 before anyone else touches the row.
        press(Qt::Key_Return);
        testing::runSql(elsewhere); // another operator, meanwhile
        clickButton("BitBtn1");
        typeText(field(Ime), "Нов");
        clickButton("Button1");

        // The conflicting UPDATE is followed by a reread of person 4, and the new person's insert
        // still goes out afterwards.
        QStringList sent{"UPDATE `lica` SET `ime`='Ѓорѓи' WHERE `id`=4 AND `ime`='Горан'"};
        if (!conflict.isEmpty())
            sent << rowRead;
        sent << "INSERT INTO `lica` (`ime`) VALUES ('Нов')";
        QCOMPARE(changesSent(), sent);
        QCOMPARE(this->stored("ime, prezime"), afterSave);
        if (conflict.isEmpty()) {
            QCOMPARE(reported(), QStringList());
            QVERIFY(!query().hasUnappliedChanges());
            return;
        }
        const QString message = "Update failed. These persons were not saved:\nЃорѓи Стојановски: " + conflict + ".";
        QCOMPARE(reported(), QStringList{message});
        // Nothing typed is lost: the change stays, marked, the new person is shown as stored.
        QCOMPARE(shown().at(1), "Ѓорѓи|Стојановски|2207979450031|goran|gs2207|шпедитер");
        // The new person was stored and shows as such, while person 4 keeps the typed name and its
        // mark.
        QCOMPARE(shown().at(2), "Нов|||||");
        QCOMPARE(model()->headerData(1, Qt::Vertical, persons::PersonsModel::RowStateRole).toInt(),
                 int(persons::PersonsModel::ConflictRow));
        QVERIFY(query().hasUnappliedChanges());

        // Clicking the marked row turns its state into CurrentConflictRow, and makes it current
        // for Esc, "бриши" and the reload action.
        clickCell(1, 0);
        QCOMPARE(model()->headerData(1, Qt::Vertical, persons::PersonsModel::RowStateRole).toInt(),
                 int(persons::PersonsModel::CurrentConflictRow));
        recorder->clear();
        if (then == "бриши")
            clickButton("BitBtn2");
        else if (then == "Esc")
            press(Qt::Key_Escape);
        else if (then == "вчитај повторно")
            grid()->reloadRowAction()->trigger();
        clickButton("Button1");
        QCOMPARE(changesSent(), thenSent);
        QCOMPARE(reported(), (reportedAgain ? QStringList{message, message} : QStringList{message}));
        QCOMPARE(this->stored("ime, prezime"), stored);
        // The change is still waiting only in the one case that failed again.
        QCOMPARE(query().hasUnappliedChanges(), reportedAgain);
    }

    void aPersonDeletedHereAndElsewhereIsSimplyGone()
    {
        makeTable(twoPersons);
        openWindow();
        // The insert is sent before the deletion, as the expected statements show.
        typeText(field(Ime), "Ана"); // a new person, sent before the deletion
        clickCell(1, 0);
        clickButton("BitBtn2");
        testing::runSql(QStringLiteral("DELETE FROM baza.lica WHERE id = 4;"));
        // The DELETE meets a row already gone. That is taken as done, with no report and nothing
        // left waiting.
        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        QCOMPARE(changesSent(),
                 (QStringList{"INSERT INTO `lica` (`ime`) VALUES ('Ана')", "DELETE FROM `lica` WHERE `id`=4"}));
        QCOMPARE(stored("ime"), (QStringList{"Марија", "Ана"}));
        QVERIFY(!query().hasUnappliedChanges());
    }

    // ---- lengths, empty texts and refused values

    void noFieldOrCellTakesMoreThanItsColumnHolds_data()
    {
        QTest::addColumn<bool>("inGrid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("report");
        // 31 letters for `ime`, varchar(30); 21 for `status`, varchar(20) in utf8.
        const QString alphabet = QStringLiteral("абвгдѓежзѕијклљмнњопрстќуфхцчџш");
        const QString tooLong =
            QStringLiteral("The text is too long for \"име\", which holds at most 30 characters: shorten it first.");
        // Typing stops at the column's length with no message. A paste or drop that does not fit
        // is refused whole, leaving the editor empty and reporting tooLong.
        QTest::newRow("field, typing") << false << int(Ime) << "typing" << alphabet << alphabet.left(30) << QString();
        QTest::newRow("field of a utf8 column, typing")
            << false << int(Status) << "typing" << alphabet.left(21) << alphabet.left(20) << QString();
        QTest::newRow("field, Ctrl+V") << false << int(Ime) << "Ctrl+V" << alphabet << QString() << tooLong;
        QTest::newRow("field, Shift+Insert") << false << int(Ime) << "Shift+Insert" << alphabet << QString() << tooLong;
        QTest::newRow("field, its menu's paste") << false << int(Ime) << "menu" << alphabet << QString() << tooLong;
        QTest::newRow("field, a drop") << false << int(Ime) << "drop" << alphabet << QString() << tooLong;
        QTest::newRow("field, Ctrl+V of what fits")
            << false << int(Ime) << "Ctrl+V" << alphabet.left(30) << alphabet.left(30) << QString();
        QTest::newRow("grid, typing") << true << int(Ime) << "typing" << alphabet << alphabet.left(30) << QString();
        QTest::newRow("grid, Ctrl+V") << true << int(Ime) << "Ctrl+V" << alphabet << QString() << tooLong;
        QTest::newRow("grid, the editor's menu's paste")
            << true << int(Ime) << "menu" << alphabet << QString() << tooLong;
        // Texts travel in Windows-1251: a character it cannot hold is refused
        // at once, and the message shows none of a password.
        const QString outside = QStringLiteral("Ab1密x😀");
        const QString notStored = QStringLiteral("The text holds a character that \"лозинка\" cannot store: the "
                                                 "database keeps its texts in Windows-1251.");
        QTest::newRow("password field, typing beyond Windows-1251")
            << false << int(Password) << "typing" << outside << "Ab1x" << QString();
        QTest::newRow("password field, Ctrl+V beyond Windows-1251")
            << false << int(Password) << "Ctrl+V" << outside << QString() << notStored;
        QTest::newRow("password cell, Ctrl+V beyond Windows-1251")
            << true << int(Password) << "Ctrl+V" << outside << QString() << notStored;
        QTest::newRow("password field, a drop beyond Windows-1251")
            << false << int(Password) << "drop" << outside << QString() << notStored;
    }
    void noFieldOrCellTakesMoreThanItsColumnHolds()
    {
        QFETCH(bool, inGrid);
        QFETCH(int, column);
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(QString, report);
        // Only status changes, to utf8, for the 21-character case. The table starts with no
        // persons, so row 0 is the new row.
        makeTable({}, {.status = QStringLiteral("status varchar(20) CHARACTER SET utf8 DEFAULT NULL")});
        openWindow();
        if (inGrid) {
            clickCell(0, column - 1);
            // F2 opens the cell editor on the clicked column of the new row, and the focus then
            // rests in it.
            press(Qt::Key_F2);
        } else {
            click(field(column));
        }
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        if (how == "typing") {
            typeText(editor, text);
        } else {
            QApplication::clipboard()->setText(text);
            if (how == "drop") {
                QMimeData dragged;
                dragged.setText(text);
                // A drop reaches the editor only after the drag has entered it.
                QDragEnterEvent enter(editor->rect().center(), Qt::CopyAction, &dragged, Qt::LeftButton,
                                      Qt::NoModifier);
                QApplication::sendEvent(editor, &enter);
                QVERIFY(enter.isAccepted());
                QDropEvent drop(editor->rect().center(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(editor, &drop);
                // A refused drop is left unaccepted, so nothing changes in the editor.
                QVERIFY(!drop.isAccepted());
            } else if (how == "menu") {
                // sendEvent below blocks while the menu runs its own loop. This zero timer fires
                // inside that loop, finds the popup, closes it and triggers its paste, just as
                // choosing the entry would.
                QTimer::singleShot(0, [] {
                    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    QVERIFY(menu);
                    QAction* paste = persons::ColumnInput::pasteAction(*menu);
                    menu->close();
                    QVERIFY(paste);
                    paste->trigger();
                });
                QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, editor->rect().center(),
                                          editor->mapToGlobal(editor->rect().center()));
                QApplication::sendEvent(editor, &menuKey);
                // Waits for the focus to come back to the editor once the menu has closed.
                QTRY_COMPARE(QApplication::focusWidget(), editor);
            } else {
                press(how == "Ctrl+V" ? Qt::Key_V : Qt::Key_Insert,
                      how == "Ctrl+V" ? Qt::ControlModifier : Qt::ShiftModifier);
            }
        }
        QCOMPARE(editor->text(), kept);
        QCOMPARE(reported(), (report.isEmpty() ? QStringList() : QStringList{report}));
        press(Qt::Key_Return);
        clickButton("Button1");
        QCOMPARE(reported().size(), report.isEmpty() ? 0 : 1);
        // A new row nobody typed into goes when the grid loses the focus, and
        // is stored as a row of defaults from the fields.
        const QString name = QStringList{"ime", "prezime", "mb", "user", "password", "status"}[column - 1];
        QCOMPARE(stored(name), kept.isEmpty() ? (inGrid ? QStringList() : QStringList{"NULL"}) : QStringList{kept});
    }

    void pastedTabsAndLineBreaksBecomeOneSpace_data()
    {
        QTest::addColumn<bool>("inGrid");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // \r\n counts as one line break, giving one space, so the three words come out joined by
        // single spaces.
        const QString name = QStringLiteral("Ана\tМарија\r\nПетрова");
        QTest::newRow("field") << false << name << "Ана Марија Петрова";
        QTest::newRow("cell") << true << name << "Ана Марија Петрова";
        QTest::newRow("field, runs at both ends") << false << QStringLiteral("\n\n\tАна\u2028\v") << " Ана ";
        // 30 characters once the line break is one space: it fits.
        QTest::newRow("cell, fits once fitted")
            << true << QStringLiteral("абвгдѓежзѕијклљ\r\nмнњопрстќуфхц") << "абвгдѓежзѕијклљ мнњопрстќуфхц";
    }
    void pastedTabsAndLineBreaksBecomeOneSpace()
    {
        QFETCH(bool, inGrid);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        makeTable(twoPersons);
        openWindow();
        clickCell(0, 0);
        if (inGrid)
            press(Qt::Key_F2);
        else
            click(field(Ime));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QApplication::clipboard()->setText(pasted);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->text(), kept);
        press(Qt::Key_Return);
        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        // The fitted text replaces person 3's name and is stored as shown.
        QCOMPARE(stored("ime"), (QStringList{kept, "Горан"}));
    }

    void aPasteRefusedInACellKeepsItsEditorAndTheKeyboard()
    {
        // The real box is shown this time. The hook records its text and schedules its closing 50
        // ms later, since showErrorBox blocks until the box goes.
        makeTable(twoPersons);
        // The refusal shown in a real message box, which the operator closes.
        desktop::ErrorReporter::instance().configure(QStringLiteral("persons-editor"),
                                                     desktop::ErrorReporter::Mode::Dialog);
        QStringList shownBoxes;
        desktop::ErrorReporter::instance().setDialog([&shownBoxes](const QString& program, const QString& text) {
            shownBoxes << text;
            QTimer::singleShot(50, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->accept();
            });
            desktop::showErrorBox(program, text);
        });
        // The guard restores Collect mode and removes the hook even if a check below ends the test
        // early, so later tests keep collecting.
        const auto collectAgain = qScopeGuard([] {
            desktop::ErrorReporter::instance().setDialog({});
            desktop::ErrorReporter::instance().configure(QStringLiteral("persons-editor"),
                                                         desktop::ErrorReporter::Mode::Collect);
        });
        openWindow();
        clickCell(0, 0);
        press(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        // 31 characters, one more than ime holds, so the paste is refused and the box appears.
        QApplication::clipboard()->setText(QString(31, QChar(0x430)));
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(shownBoxes.size(), 1);
        QTRY_VERIFY(window->isActiveWindow());

        // The editor still has the keyboard, as it was before the paste.
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(editor->text(), "Марија");
        QCOMPARE(editor->selectedText(), "Марија");
        typeKeys("Мара");
        QCOMPARE(editor->text(), "Мара");
        press(Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(model()->index(0, 0).data().toString(), "Мара");
        QCOMPARE(grid()->currentIndex(), model()->index(0, 1));
        clickCell(1, 0);
        QCOMPARE(query().currentRow(), 1);
    }

    void anEmptiedFieldOrCellStoresTheEmptyText_data()
    {
        QTest::addColumn<bool>("inGrid");
        QTest::newRow("field") << false;
        QTest::newRow("cell") << true;
    }
    void anEmptiedFieldOrCellStoresTheEmptyText()
    {
        QFETCH(bool, inGrid);
        // prezime is NOT NULL with default '-'. Emptying must store the empty text, neither NULL,
        // which strict mode would refuse, nor the default.
        makeTable(twoPersons, {.prezime = QStringLiteral("prezime varchar(30) NOT NULL DEFAULT '-'")});
        openWindow();
        clickCell(0, 1);
        if (inGrid)
            press(Qt::Key_F2);
        else
            click(field(Prezime));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        press(Qt::Key_Backspace);
        press(Qt::Key_Return);
        clickButton("Button1");
        QCOMPARE(reported(), QStringList());
        // The empty text goes out as '' in the UPDATE, keyed like any other change.
        QCOMPARE(changesSent(), QStringList{"UPDATE `lica` SET `prezime`='' WHERE `id`=3 AND `prezime`='Петровска'"});
        QCOMPARE(stored("prezime"), (QStringList{"", "Стојановски"}));
    }

    void aValueRefusedInACellStaysThereForCorrection_data()
    {
        QTest::addColumn<bool>("takenBack");
        QTest::newRow("corrected") << false;
        QTest::newRow("taken back with Esc") << true;
    }
    void aValueRefusedInACellStaysThereForCorrection()
    {
        QFETCH(bool, takenBack);
        makeTable(twoPersons, {.mb = QStringLiteral("mb bigint DEFAULT NULL")});
        openWindow();
        clickCell(0, 2);
        typeKeys("1-2");
        // The bigint mb column refuses "1-2" when Enter tries to write the cell. The editor stays
        // open, framed, with the text selected and the cell still current.
        press(Qt::Key_Return);
        const QString refusal = QStringLiteral(
            "\"ЕМБГ\" takes a whole number, and '1-2' is not one: correct it, or press Esc to take it back.");
        QCOMPARE(reported(), QStringList{refusal});
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QVERIFY(editor->hasFrame());
        QCOMPARE(editor->text(), "1-2");
        QCOMPARE(editor->selectedText(), "1-2");
        QCOMPARE(grid()->currentIndex(), model()->index(0, 2));

        // A click on another person changes nothing meanwhile, nor is the
        // refusal said again.
        clickCell(1, 0);
        QCOMPARE(reported().size(), 1);
        QCOMPARE(query().currentRow(), 0);
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(editor->text(), "1-2");

        // The selection may come back only after the click has been handled, so the test waits for
        // it.
        QTRY_COMPARE(editor->selectedText(), "1-2");
        if (takenBack) {
            // Esc leaves the cell as it was, and the grid free again.
            press(Qt::Key_Escape);
            // No index widget means the editor is closed. The stored value is back in the model,
            // and the grid follows clicks again.
            QVERIFY(!grid()->indexWidget(model()->index(0, 2)));
            QCOMPARE(QApplication::focusWidget(), grid());
            QCOMPARE(model()->index(0, 2).data().toString(), "1503985455012");
            clickCell(1, 0);
            QCOMPARE(query().currentRow(), 1);
            clickButton("Button1");
            QCOMPARE(reported(), QStringList{refusal});
            QCOMPARE(changesSent(), QStringList());
            return;
        }
        // The editor still holds the refused text selected, so "12" replaces it. Enter then writes
        // it and moves to column 3.
        typeKeys("12");
        press(Qt::Key_Return);
        QCOMPARE(grid()->currentIndex(), model()->index(0, 3));
        QCOMPARE(model()->index(0, 2).data().toString(), "12");
        clickButton("Button1");
        QCOMPARE(reported(), QStringList{refusal});
        QCOMPARE(stored("mb"), (QStringList{"12", "2207979450031"}));
    }

    void closingWithARefusedValueAsksTheQuestion_data()
    {
        QTest::addColumn<bool>("inGrid");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        for (const bool inGrid : {false, true}) {
            const char* where = inGrid ? "cell" : "field";
            // Save tries to write the refused value, is refused a second time and stays open.
            // Discard closes and drops the text. Cancel stays open with nothing reported again.
            QTest::addRow("%s, save", where) << inGrid << int(QMessageBox::Save) << false;
            QTest::addRow("%s, discard", where) << inGrid << int(QMessageBox::Discard) << true;
            QTest::addRow("%s, cancel", where) << inGrid << int(QMessageBox::Cancel) << false;
        }
    }
    void closingWithARefusedValueAsksTheQuestion()
    {
        QFETCH(bool, inGrid);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        makeTable(twoPersons, {.mb = QStringLiteral("mb bigint DEFAULT NULL")});
        openWindow();
        clickCell(0, 2);
        if (inGrid)
            typeKeys("1-2"); // the cell's editor stays open
        else
            retype(Mb, "1-2"); // the focus stays in the field
        QLineEdit* editor = inGrid ? qobject_cast<QLineEdit*>(QApplication::focusWidget()) : field(Mb);
        QVERIFY(editor);
        saveAnswer = QMessageBox::StandardButton(answer);
        // close() reports whether the window really closed. The question is asked exactly once in
        // every case.
        QCOMPARE(window->close(), closes);
        QCOMPARE(saveQuestions, 1);
        const QString refusal = QStringLiteral(
            "\"ЕМБГ\" takes a whole number, and '1-2' is not one: correct it, or press Esc to take it back.");
        QCOMPARE(reported(), (answer == QMessageBox::Save ? QStringList{refusal, refusal} : QStringList{refusal}));
        QCOMPARE(stored("mb"), (QStringList{"1503985455012", "2207979450031"}));
        // After Discard, the field shows the stored value again, and no editor is left in the
        // grid.
        if (closes) { // the refused text went too
            QCOMPARE(field(Mb)->text(), "1503985455012");
            QTRY_VERIFY(!grid()->findChild<QLineEdit*>());
        } else {
            QVERIFY(window->isVisible());
            QCOMPARE(editor->text(), "1-2");
        }
    }

    void aWindowThatCouldNotReadThePersonsTriesAgainOnEachButton_data()
    {
        QTest::addColumn<QByteArray>("variable"); // of the settings, wrong at the start
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("laterAllowed");
        // Each variable overrides one setting while the window is made. Port 1 reaches no server.
        // The user name is unknown at first, and the second case creates that account later.
        QTest::newRow("no server") << QByteArray("TARNEL_DB_PORT") << QByteArray("1") << false;
        QTest::newRow("an account the server knows only later")
            << QByteArray("TARNEL_DB_USER") << QByteArray("tarnel_operator") << true;
    }
    void aWindowThatCouldNotReadThePersonsTriesAgainOnEachButton()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(bool, laterAllowed);
        makeTable(twoPersons);
        // The account must not exist when the window starts.
        testing::runSql(QStringLiteral("DROP USER IF EXISTS 'tarnel_operator'@'%';"));
        const QByteArray before = qgetenv(variable.constData());
        // The variable is set only around openWindow and restored right after. The window keeps
        // the settings it read, so its retries still use the wrong value.
        qputenv(variable.constData(), value);
        openWindow();
        qputenv(variable.constData(), before);
        QCOMPARE(reported().size(), 1);
        QVERIFY2(reported().first().startsWith("Cannot connect to the database server at "),
                 qPrintable(reported().first()));
        QVERIFY2(reported().first().endsWith("\nThe persons could not be read. Once the server can be reached, "
                                             "press any button of the window to try again."),
                 qPrintable(reported().first()));
        QVERIFY(window->isVisible());
        QCOMPARE(shown(), QStringList());
        // With no data the grid still shows its column captions, and the fields stay read-only and
        // empty.
        QCOMPARE(model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "име");
        QCOMPARE(fieldTexts(), QStringList(6));
        QVERIFY(field(Ime)->isReadOnly());
        QCOMPARE(QApplication::focusWidget(), field(Ime));

        if (!laterAllowed) {
            // Each of the three buttons retries the connection and fails once more, giving 1 + 3 =
            // 4 reports.
            for (const char* name : {"BitBtn1", "BitBtn2", "Button1"})
                clickButton(name);
            QCOMPARE(reported().size(), 4);
            for (const QString& report : reported().mid(1))
                QVERIFY2(report.startsWith("Cannot connect to the database server at "), qPrintable(report));
            QCOMPARE(shown(), QStringList());
            // Nothing is unsaved, so closing asks no question.
            QVERIFY(window->close());
            QCOMPARE(saveQuestions, 0);
            return;
        }
        QString password = db::Settings::connection(QStringLiteral("baza")).password;
        // Backslashes and single quotes are escaped so the password goes into the quoted SQL
        // literal as it is.
        password.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        testing::runSql(QStringLiteral("CREATE USER 'tarnel_operator'@'%' IDENTIFIED BY '%1';"
                                       " GRANT ALL ON baza.* TO 'tarnel_operator'@'%';")
                            .arg(password));
        // "запиши" with nothing loaded only reads the persons, plus the usual new row, and makes
        // the fields writable.
        clickButton("Button1"); // reads the persons; nothing to save yet
        QCOMPARE(reported().size(), 1);
        QCOMPARE(shown().size(), 3);
        QCOMPARE(shown().last(), newRow);
        QVERIFY(!field(Ime)->isReadOnly());
        QCOMPARE(QApplication::focusWidget(), field(Ime));
        typeText(field(Ime), "Ана");
        clickButton("Button1");
        QCOMPARE(reported().size(), 1);
        QCOMPARE(stored("ime"), (QStringList{"Марија", "Горан", "Ана"}));
        // The window closes before the account is dropped, so its session is gone.
        window.reset();
        testing::runSql(QStringLiteral("DROP USER 'tarnel_operator'@'%';"));
    }

    // ---- closing

    void closingAsksOnlyWhenChangesAreUnsaved_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("stored");
        // Only typed text still in the field counts as a change. With none, close() proceeds
        // without asking, and only Save adds person 5.
        QTest::newRow("nothing changed") << false << int(QMessageBox::Cancel) << true << QStringList{"3", "4"};
        QTest::newRow("save") << true << int(QMessageBox::Save) << true << QStringList{"3", "4", "5"};
        QTest::newRow("discard") << true << int(QMessageBox::Discard) << true << QStringList{"3", "4"};
        QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << false << QStringList{"3", "4"};
    }
    void closingAsksOnlyWhenChangesAreUnsaved()
    {
        QFETCH(bool, typed);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QStringList, stored);
        makeTable(twoPersons);
        openWindow();
        if (typed)
            typeText(field(Ime), "Ана"); // still in the field: not yet written
        saveAnswer = QMessageBox::StandardButton(answer);
        QCOMPARE(window->close(), closes);
        QCOMPARE(saveQuestions, typed ? 1 : 0);
        QCOMPARE(reported(), QStringList());
        QCOMPARE(this->stored("id"), stored);
        if (!closes) {
            QVERIFY(window->isVisible());
            // After Cancel, the text from the field is in the new row, still unsaved.
            QCOMPARE(shown().last(), "Ана|||||");
        }
    }

    void manyPersonsShowAScrollBarAndTheNewRowWhole()
    {
        // The digits 0 to 9 as a table. Four copies cross-joined give n from 0 to 9999. n < 3000
        // keeps 3000 persons with ids 3 to 3002, which with the new row makes the 3001 rows shown.
        const QString digit =
            QStringLiteral("(SELECT 0 i UNION SELECT 1 UNION SELECT 2 UNION SELECT 3 UNION SELECT 4"
                           " UNION SELECT 5 UNION SELECT 6 UNION SELECT 7 UNION SELECT 8 UNION SELECT 9)");
        makeTable(QStringLiteral("INSERT INTO baza.lica (id, ime) SELECT 3 + n, CONCAT('Лице ', n) FROM"
                                 " (SELECT a.i * 1000 + b.i * 100 + c.i * 10 + d.i AS n FROM %1 a, %1 b, %1 c, %1 d) s"
                                 " WHERE n < 3000;")
                      .arg(digit));
        openWindow();
        QCOMPARE(shown().size(), 3001);
        DataGrid* g = grid();
        QVERIFY(g->verticalScrollBar()->isVisible());
        // The grid starts scrolled to the bottom, so the current new row is in view.
        QCOMPARE(g->verticalScrollBar()->value(), g->verticalScrollBar()->maximum());
        // The new row, current at the start, is shown whole, above the bottom edge.
        const QRect newRow = g->visualRect(model()->index(3000, 0));
        // The whole rectangle of row 3000 must lie within the viewport, not just part of it.
        QVERIFY(g->viewport()->rect().contains(newRow));
        QVERIFY(g->horizontalHeader()->length() <= g->viewport()->width());

        // Dragged to the top, the first person shows.
        g->verticalScrollBar()->setValue(0);
        QCOMPARE(g->rowAt(0), 0);
    }

    // ---- the window itself

    void windowLayout()
    {
        makeTable();
        openWindow();
        QCOMPARE(window->windowTitle(), "ЛИЦА");
        const QRect screen = window->screen()->availableGeometry();
        // The window is centred on the screen's available area, within two pixels of Manhattan
        // distance.
        QVERIFY((window->frameGeometry().center() - screen.center()).manhattanLength() <= 2);
        QCOMPARE(window->palette().color(QPalette::Window), window->palette().color(QPalette::Button));
        const QColor navy(0, 0, 128);

        // Every control within the window, none over another, every caption
        // whole; each label stands left of its field, at its height.
        for (const char* name : {"BitBtn1", "BitBtn2", "Button1", "SMDBGrid1"})
            QVERIFY2(window->findChild<QWidget*>(QLatin1String(name)), name);
        // layoutProblems lists overlapping, clipped or out-of-window controls as text, so a
        // failure shows which ones.
        QCOMPARE(testing::layoutProblems(*window).join(QLatin1Char('\n')), QString());
        const QStringList captions{"име", "презиме", "ЕМБГ", "корисник", "лозинка", "статус"};
        for (int i = 0; i < 6; ++i) {
            auto* label = window->findChild<QLabel*>(QStringLiteral("Label%1").arg(i + 1));
            QCOMPARE(label->text(), captions[i]);
            QVERIFY(label->geometry().right() < field(i + 1)->geometry().left());
            QVERIFY(label->geometry().top() < field(i + 1)->geometry().bottom()
                    && field(i + 1)->geometry().top() < label->geometry().bottom());
            QCOMPARE(label->font().pixelSize(), 13);
            QCOMPARE(label->palette().color(QPalette::WindowText), navy);
            QCOMPARE(field(i + 1)->font().pixelSize(), 13);
            QCOMPARE(field(i + 1)->palette().color(QPalette::Text), navy);
            QVERIFY(!field(i + 1)->hasFrame());
            QCOMPARE(field(i + 1)->column(), QStringList({"ime", "prezime", "mb", "user", "password", "status"})[i]);
        }
        QCOMPARE(button("BitBtn1")->text(), "нов корисник");
        QCOMPARE(button("BitBtn2")->text(), "бриши");
        QCOMPARE(button("Button1")->text(), "запиши");
        QCOMPARE(button("Button1")->font().pixelSize(), 12);

        // Tab order: the fields, "запиши", the grid, the two buttons.
        QStringList order;
        QWidget* w = field(Ime);
        for (int i = 0; i < 10; ++i, w = w->nextInFocusChain()) {
            // Skips widgets that take no focus, belong to another window or have no name, and
            // walks the focus chain until ten named ones are collected.
            while (w->focusPolicy() == Qt::NoFocus || w->window() != window.get() || !w->objectName().size())
                w = w->nextInFocusChain();
            order << w->objectName();
        }
        QCOMPARE(order,
                 (QStringList{"DBEdit1", "DBEdit2", "DBEdit3", "DBEdit4", "DBEdit5", "DBEdit6", "Button1", "SMDBGrid1",
                              "BitBtn1", "BitBtn2"}));

        DataGrid* g = grid();
        QCOMPARE(g->font().pixelSize(), 13);
        for (int c = 0; c < 6; ++c)
            QCOMPARE(model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), captions[c]);
        // All six columns show at once.
        QVERIFY(g->horizontalHeader()->length() <= g->viewport()->width());
        QCOMPARE(g->horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
        QCOMPARE(g->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        QVERIFY(g->horizontalHeader()->isVisible());
        // The left column that marks rows shows; a row is tall enough for its text.
        QVERIFY(g->verticalHeader()->isVisible() && g->verticalHeader()->width() > 0);
        QVERIFY(g->rowHeight(0) >= QFontMetrics(g->font()).height());
        QCOMPARE(g->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(g->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QVERIFY(g->showGrid());
        // Any key press opens a cell's editor, which is what typeKeys relies on.
        QVERIFY(g->editTriggers() & QAbstractItemView::AnyKeyPressed);
    }
};

QTEST_MAIN(PersonsEditorTest)
#include "test_persons_editor.moc"
