#pragma once

// A data file of the tariff programs, read from the source tree with the
// programs' own reader. The including target defines TARIFF_DATA_DIR.

#include "tariff/datafile.h"

#include <QFile>

namespace fixture {

// `path` is relative to the tariff folder, e.g. "remap/tarifa2022.txt".
inline QList<QStringList> dataFile(const QString& path)
{
    QFile file(QStringLiteral(TARIFF_DATA_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
    return tariff::dataRows(file.readAll());
}

} // namespace fixture
