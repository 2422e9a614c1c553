#pragma once

// Shared by the tests that need the throwaway server started for the run.

#include "dbaccess/connection.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <memory>

namespace testing {

// Points the TARNEL_* settings of this process (and the programs it starts)
// at the throwaway server. Call once, first thing in initTestCase().
void useSandboxServer();

// Runs scripts/load-fixture: fresh databases baza, baza1 and test.
void loadSample(const QStringList& options = {});
// Runs a batch of SQL statements with the command-line client (UTF-8 text).
void runSql(const QString& sql, const QString& database = {});

// A connection of our own, for setting up and reading back.
std::unique_ptr<db::Connection> connect(const QString& database = QStringLiteral("baza"));
// The first column of the first row, as text ("" for no row, "NULL" for null).
QString scalar(db::Connection& c, const QString& sql);
// Every row, its columns joined by "|".
QStringList rows(db::Connection& c, const QString& sql);

// Records every statement any connection of this process sends.
class StatementRecorder {
public:
    StatementRecorder();
    ~StatementRecorder();
    QStringList statements(const QString& connection = {}) const;
    void clear();

private:
    struct Entry { QString connection, text; };
    QList<Entry> entries_;
};

// White space folded: a line break plus indentation reads like one space.
QString folded(const QString& text);

struct ProgramRun {
    int exitCode = -1;
    QString standardError;
    QString standardOutput;
};
// Starts one of the built programs and waits for it to end.
ProgramRun runProgram(const QString& program, const QStringList& arguments = {},
                      const QProcessEnvironment& extra = {}, int timeoutMs = 120000);

} // namespace testing
