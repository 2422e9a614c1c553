#pragma once

// The built-in data files of the tariff programs (tarifa2022.txt and the
// others beside them): one row a line, its fields separated by spaces, e.g.
// "2002909100 2002909110 25". The programs read them compiled in, their
// tests from the source tree; both through this one reader.

#include <QByteArrayView>
#include <QList>
#include <QStringList>

namespace tariff {

// The rows of a data file's text, in file order; blank lines are passed over.
QList<QStringList> dataRows(QByteArrayView text);

} // namespace tariff
