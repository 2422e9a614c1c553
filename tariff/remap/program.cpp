/*
 * Builds, once, the remap program's table for the shared pass. Its correspondence rows come from a
 * built-in text and fill a scratch table with two code columns. The walk marks each present new
 * code and inserts a missing one with a fixed description and the old row's rate. It then
 * supersedes old codes whose y2022 still reads 0.
 */
#include "tariff/remap/program.h"

namespace tariff::data {
// Its text feeds both the VALUES statement and the plan's built-in rows, so a run and a plan read
// the same pairs.
extern const char tarifa2022[]; // tarifa2022.txt: "old new", one pair a line
}

namespace remap {

// The table is laid out by hand, one step or statement to a line.
// clang-format off
const tariff::Program& program()
{
    using tariff::Field;
    using tariff::Source;
    // A function-local static, built on first call and returned by reference, so every caller
    // shares one Program for the life of the process. The .fields list repeats the one given to
    // valuesStatement, and both have to match the two columns of the create statement.
    static const tariff::Program p{
        .name = QStringLiteral("tariff-remap"),
        .clientHeight = 160,
        .connectsWithWindow = true,

        .markerColumn = QStringLiteral("y2022"),
        .requiredColumn = std::nullopt,

        .pairs = {
            .name = QStringLiteral("tarifa2022"),
            .create = QStringLiteral("CREATE TABLE `tarifa2022` ( `ct21` varchar(10) NULL, `ct22` varchar(10) NULL ) ENGINE=MyISAM CHARACTER SET='cp1251'"),
            .insert = tariff::valuesStatement(QStringLiteral("INSERT INTO `tarifa2022` VALUES"),
                                              tariff::data::tarifa2022, {Field::Code, Field::Code}),
            .select = QStringLiteral("select * from tarifa2022 order by ct21"),
            .drop = QStringLiteral("drop table if exists tarifa2022"),
            .data = tariff::data::tarifa2022,
            .fields = {Field::Code, Field::Code},
            .columns = {QStringLiteral("ct21"), QStringLiteral("ct22")},
        },
        .oldCodeColumn = QStringLiteral("ct21"),
        .newCodeColumn = QStringLiteral("ct22"),

        .addMarker = QStringLiteral("ALTER TABLE `tarifi` ADD COLUMN `y2022` int(1) NOT NULL"),
        .mark = QStringLiteral("update tarifi set y2022=1 where tarifa=:tar"),
        .insert = QStringLiteral("insert into tarifi (tar1, tar2, tar3, tar4, opis, stapka, em, tarifa, ddv, y2022) values (:t1, :t2, :t3, :t4, :op, :st, :e, :tar, :ddv_, 1)"),
        .description = Source::text(QStringLiteral("тарифа 2022")),
        .rate = Source::oldRow(QStringLiteral("stapka")),
        .supersede = QStringLiteral("update tarifi set y2022=2 where tarifa=:tar and y2022=0"),
        .supersedeColumn = QStringLiteral("y2022"),

        .rateChanges = std::nullopt,
    };
    return p;
}
// clang-format on

} // namespace remap
