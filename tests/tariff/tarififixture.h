#pragma once

// Small tarifi tables for the tariff programs' tests, an independent model
// of what a completed pass must leave in them, and a driver for the real
// window on the offscreen platform.

#include "tariff/program.h"
#include "tariff/window.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace fixture {

// One row of tarifi as the tests write and read it. An empty optional is
// a null.
struct Row {
    QString tarifa;
    std::optional<QString> opis;
    std::optional<QString> stapka;
    std::optional<QString> em;
    std::optional<int> ddv;
    int y2022 = 0; // written only where the table has the column
};

enum Markers { NoMarker = 0, WithY2022 = 1, WithY2022_1 = 2 };

// Drops the database and creates it again with just a tarifi table (id,
// tarifa, tar1..tar4, opis, stapka, em, ddv, and the marker columns asked
// for), cp1251, MyISAM, holding `rows` in order.
void createTarifi(const QString& database, int markers, const QList<Row>& rows);
void dropDatabase(const QString& database);

// Every row of tarifi in id order, as "tarifa|tar1|tar2|tar3|tar4|opis|
// stapka|em|ddv[|y2022][|y2022_1]" ("NULL" for a null).
QStringList tarifi(const QString& database);
QStringList tables(const QString& database);
QStringList columns(const QString& database, const QString& table);
QString scalar(const QString& database, const QString& sql);

// The built-in data, read from the data files themselves.
struct Pair {
    QString oldCode, newCode, rate;
};                                                // rate: revise only
QList<Pair> remapPairs();                         // tarifa2022.txt
QList<Pair> splitRows();                          // tarifa2022_1.txt
QList<std::pair<QString, QString>> rateChanges(); // tarifa2022_2.txt: code, rate

// What a completed pass leaves in tarifi, worked out from the rows and the
// data without the programs' code, in the form of tarifi(). Rows are
// compared as sorted lists, since the order among correspondence rows with
// equal old codes is the server's.
QStringList expectedRemap(const QList<Row>& rows);
QStringList expectedRevise(const QList<Row>& rows, bool hasY2022_1Column = true);
QStringList sorted(QStringList rows);

// What a tariff run reads right after taking the maintenance lock, before
// its first change: whether tarifi is a table in each database, and which
// rights the account lacks. Typed out here apart from the program's own.
QStringList preflightReads();

// The window of a program, shown and run to its end.
struct Outcome {
    bool ended = false;
    bool completed = false;
    QString label;
    int barValue = -1;
    int barMaximum = -1;
    QStringList errors;
    bool windowVisible = false;
    bool closeButtonVisible = false;
};

class Driver {
public:
    explicit Driver(const tariff::Program& program);
    ~Driver();
    tariff::Window& window() { return *window_; }
    // Shows the window, asks for its activation and waits for the run to end.
    Outcome run(int timeoutMs = 180000);
    Outcome state() const;

private:
    // As the program puts them together: the journal, the run, the window.
    tariff::Journal journal_;
    std::unique_ptr<tariff::Run> run_;
    std::unique_ptr<tariff::Window> window_;
    bool ended_ = false;
    bool completed_ = false;
};

// Runs the program once in a fresh window.
Outcome runOnce(const tariff::Program& program);

// The main pass of a run, or of a plan, without a window: `sink` alone
// hears its journal.
void runMainPass(const tariff::Program& program, tariff::JournalSink& sink);
void planMainPass(const tariff::Program& program, tariff::JournalSink& sink);

} // namespace fixture
