#pragma once

// The step list of one pass, as one declarative table. Both passes
// run the same 48 entries; they differ only in the holders' names (a twin
// holder bears the suffix "1" in the second pass), the schema the probes name
// and the order of steps 47 and 48.

#include "dbaccess/companydatabases.h"

#include <QList>
#include <QString>
#include <vector>

namespace upgrade {

// The name of a statement holder in the list. A twin has an object of its
// own in the second pass, named with the suffix "1"; a shared holder serves
// both.
struct HolderName {
    const char* name = nullptr;
    bool twin = false;
};
constexpr HolderName twin(const char* name)
{
    return {name, true};
}
constexpr HolderName shared(const char* name)
{
    return {name, false};
}

// A holder's declaration: its name with its fixed statement text.
struct Declaration {
    HolderName holder;
    const char* text = nullptr;
    const char* untypedParameter = nullptr; // a parameter that takes the type of the value bound
};

enum class StepKind {
    Unconditional, // executes its command every time
    ColumnProbe,   // acts when the column probe finds no row
    TableProbe,    // acts when the table probe finds no row
    RowCheck,      // acts when the row check yields no row
    Loop,          // the foreign-firm name normalisation
};

enum class ActionKind {
    Execute,            // execute one command
    SeedGuarantee,      // qryKorisnik, then InsertGarancii
    NormaliseFirmNames, // qFirmi and AlterS over the rows of qStranski
};

// A query that finds the effect of an action in place: a column or table
// probe (its text built for the pass's schema from table and column) or a
// row check (the holder with its text). Present when it yields a row.
struct Check {
    StepKind kind = StepKind::Unconditional; // ColumnProbe, TableProbe or RowCheck; Unconditional: no check
    Declaration holder;
    const char* table = nullptr;
    const char* column = nullptr;
    // Read only while test.ver does not yet hold the upgrade's version; once
    // it does, the effect counts as in place without a read.
    bool untilStamped = false;

    bool exists() const { return kind != StepKind::Unconditional; }
};

struct Action {
    ActionKind kind = ActionKind::Execute;
    Declaration first;  // Execute: the command; SeedGuarantee: the korisnik query; NormaliseFirmNames: qFirmi
    Declaration second; // SeedGuarantee: InsertGarancii; NormaliseFirmNames: AlterS
    // Every action after the first of a guarded step has one. It is read
    // only when the step's own guard finds the first action's effect in
    // place (a run cut inside the step); the action then runs only when
    // its own effect is missing.
    Check guard;
};

// The type a step gives an existing column, as far as it decides whether a
// stored value fits: a text's length, a decimal's precision and scale, a
// whole number's range, and whether NULL is allowed.
struct ColumnType {
    enum class Kind { Text, Decimal, WholeNumber };
    const char* table = nullptr;
    const char* column = nullptr;
    Kind kind = Kind::Text;
    int length = 0;                 // Text: characters; Decimal: precision (all digits)
    int scale = 0;                  // Decimal: digits after the point
    qint64 lowest = 0, highest = 0; // WholeNumber
    bool notNull = false;

    QString name() const;     // "vgradeni.cena"
    QString typeText() const; // "varchar(50) NOT NULL"
};

struct Step {
    int number = 0;
    StepKind kind = StepKind::Unconditional;
    // Probes: the holder, with its text built for the pass's schema from
    // table and column. Row checks and the loop: the holder with its text.
    Declaration guard;
    const char* table = nullptr;
    const char* column = nullptr;
    std::vector<Action> actions;
    // The existing columns the step redefines, with their new types: where a
    // stored value does not fit, the server changes it (or, strict, refuses).
    std::vector<ColumnType> redefined;

    // Unconditional steps and the loop act on every start: they are not
    // work that is pending, nor work already in place.
    bool runsEveryStart() const { return kind == StepKind::Unconditional || kind == StepKind::Loop; }
};

// The 48 steps in numeric order.
const std::vector<Step>& stepList();
const Step& step(int number);

struct Pass {
    QString name; // "main" or "second"
    const db::CompanyDatabase& database;
    QList<int> order;
};
const Pass& mainPass();   // baza, steps 1 to 48
const Pass& secondPass(); // baza1, steps 1 to 46, then 48, then 47

QString holderName(const HolderName& holder, const Pass& pass);
// The text of the guard as the pass sends it; empty for an unconditional step.
QString guardText(const Step& step, const Pass& pass);
// The same for the guard of an action; empty when it has none.
QString guardText(const Check& check, const Pass& pass);

} // namespace upgrade
