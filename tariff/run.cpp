#include "tariff/run.h"

#include "dbaccess/error.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace tariff {
namespace {

const QString kMain = QStringLiteral("baza");
const QString kSecond = QStringLiteral("baza1");

} // namespace

Run::Run(const Program& program, Controls controls)
    : program_(program), controls_(std::move(controls))
{
}

Run::~Run() = default;

Statements& Run::st()
{
    // Created at first use: the connection's settings are read, and the
    // session opens, only when the first statement is about to be sent.
    if (!statements_)
        statements_ = std::make_unique<Statements>(program_);
    return *statements_;
}

void Run::connect()
{
    st().connection.connect();
}

void Run::mainPass()
{
    Statements& s = st();
    s.qBaza1.open();
    controls_.label.setText(s.qBaza1.present() ? QStringLiteral("2") : QStringLiteral("1"));
    controls_.start.setEnabled(false);
    controls_.bar.setValue(0);
    keepWindowPainted();

    s.s1.reopen();
    if (!s.s1.present())
        updateDatabase(s.requirement ? &s.requirement->r1 : nullptr, kMain);
    // Also when baza was updated before: removes what a failed pass left.
    dropScratchTables();

    if (controls_.label.text() != QLatin1String("2")) {
        controls_.finish();
        return;
    }
    s.s2.reopen();
    if (s.s2.present()) {
        controls_.finish();
        return;
    }
    secondPass();
}

void Run::secondPass()
{
    Statements& s = st();
    s.connection.switchDatabase(kSecond);
    controls_.bar.setValue(0);
    keepWindowPainted();
    updateDatabase(s.requirement ? &s.requirement->r2 : nullptr, kSecond);
    dropScratchTables();
    controls_.finish();
}

void Run::updateDatabase(db::Query* requirement, const QString& database)
{
    Statements& s = st();
    if (requirement)
        requireColumn(requirement, database);
    // A pass that failed before adding the marker column leaves its
    // correspondence table behind; without this every later start would
    // fail creating it.
    s.drop.execute();
    s.CreateTarifi.execute();
    s.InsertTarifi.execute();
    s.q1.reopen();
    controls_.bar.setMaximum(s.q1.rowCount());
    // From here on every start skips this database, finished or not.
    s.c1.execute();
    codeWalk();
    if (s.rates)
        ratePass();
    supersedeMarking();
}

void Run::requireColumn(db::Query* probe, const QString& database)
{
    probe->reopen();
    if (!probe->present())
        throw db::Error(program_.requirement->message.arg(database));
}

void Run::codeWalk()
{
    Statements& s = st();
    while (!s.q1.atEnd()) {
        const db::Value newCode = s.q1.field(program_.newCodeColumn);
        s.q2.bind(0, newCode);
        s.q2.reopen();
        if (s.q2.present()) {
            s.c3.bind(0, newCode);
            s.c3.execute();
        } else {
            s.q3.bind(0, s.q1.field(program_.oldCodeColumn));
            s.q3.reopen();
            if (s.q3.present())
                insertNewCode(newCode);
        }
        s.q1.next();
        controls_.bar.setValue(controls_.bar.value() + 1);
        keepWindowPainted();
    }
}

// The new code's row, copied from the old code's row that q3 stands on.
void Run::insertNewCode(const db::Value& newCode)
{
    Statements& s = st();
    const QString code = newCode.toText();
    s.c.bind(0, db::Value::text(code.mid(0, 4)));
    s.c.bind(1, db::Value::text(code.mid(4, 2)));
    s.c.bind(2, db::Value::text(code.mid(6, 2)));
    s.c.bind(3, db::Value::text(code.mid(8, 2)));
    s.c.bind(4, insertValue(program_.description));
    s.c.bind(5, insertValue(program_.rate));
    s.c.bind(6, s.q3.field(QStringLiteral("em")));
    s.c.bind(7, newCode);
    s.c.bind(8, s.q3.field(QStringLiteral("ddv")));
    s.c.execute();
}

db::Value Run::insertValue(const Source& source)
{
    switch (source.from) {
    case Source::From::Text:
        return db::Value::text(source.value);
    case Source::From::OldRow:
        return st().q3.field(source.value);
    case Source::From::Pair:
        return st().q1.field(source.value);
    }
    return {};
}

// Every rate-change code present in tarifi gets its new rate on all its
// rows; absent codes are skipped.
void Run::ratePass()
{
    Statements& s = st();
    Statements::Rates& r = *s.rates;
    const RateChanges& texts = *program_.rateChanges;
    r.CreateTarifi2.execute();
    r.InsertTarifi2.execute();
    r.q4.reopen();
    while (!r.q4.atEnd()) {
        const db::Value code = r.q4.field(texts.codeColumn);
        s.q2.bind(0, code);
        s.q2.reopen();
        if (s.q2.present()) {
            r.c5.bind(0, r.q4.field(texts.rateColumn));
            r.c5.bind(1, code);
            r.c5.execute();
        }
        r.q4.next();
        keepWindowPainted();
    }
}

void Run::supersedeMarking()
{
    Statements& s = st();
    s.q1.reopen();
    s.q1.first();
    while (!s.q1.atEnd()) {
        s.c4.bind(0, s.q1.field(program_.oldCodeColumn));
        s.c4.execute();
        s.q1.next();
        keepWindowPainted();
    }
}

void Run::dropScratchTables()
{
    Statements& s = st();
    s.drop.execute();
    if (s.rates)
        s.rates->drop1.execute();
}

// Lets the window repaint the label and the bar between statements. User
// input waits until the run is over, so nothing can interleave with it.
void Run::keepWindowPainted()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace tariff
