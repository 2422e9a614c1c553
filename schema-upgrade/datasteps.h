#pragma once

// The two data steps that are more than one statement.

#include "dbaccess/executor.h"
#include "dbaccess/query.h"
#include "dbaccess/statement.h"

namespace upgrade {

// The value bound to qFirmi's ":i" for a stored firm name: the name with
// each "\", "%" and "_" preceded by a backslash (LIKE's escape character),
// then "%", so that it matches exactly the names that begin with it.
QString likePrefixPattern(const QString& storedName);

// Upper-cases the ASCII letters a to z only; every other character,
// Cyrillic letters included, stays as it is.
QString upperAscii(const QString& text);

// Step 18: for each row of `stranski` (already open), the first `stfirmi`
// name that begins with the stored name, upper-cased, replaces it on every
// import document. An empty stored name takes no part.
void normaliseFirmNames(db::Query& stranski, db::Query& firmi, db::Command& alterS, db::Executor& executor);

// The guarantees' first row: reopen `korisnik`, open `insert` (the new,
// empty garancii) and insert one row from the first korisnik row (NULLs when
// there is none, and a NULL is left out of the INSERT).
void seedGuarantee(db::Query& korisnik, db::Query& insert, db::Executor& executor);

} // namespace upgrade
