#pragma once

#include <QString>

namespace db {

// The company databases the programs work on, in the order they work on
// them: the main one, always there, then the second one where the server
// holds it. Holders that exist once per database are told apart by these
// names' endings.
struct CompanyDatabase {
    QString name;       // the schema; probes name it, the second pass switches to it
    QString number;     // "1", "2": ends the tariff programs' holders ("s1", "s2")
    QString twinSuffix; // "", "1": ends the upgrade's holders ("qryNOK", "qryNOK1")
};

inline const CompanyDatabase kMainDatabase{QStringLiteral("baza"), QStringLiteral("1"), QString()};
inline const CompanyDatabase kSecondDatabase{QStringLiteral("baza1"), QStringLiteral("2"), QStringLiteral("1")};

} // namespace db
