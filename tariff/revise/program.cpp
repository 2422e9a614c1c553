/*
 * Builds, once, the revise program's table for the shared pass. Each correspondence row carries a
 * rate, which an inserted row takes while copying its description from the old code's row. A
 * second scratch table of codes and rates drives a rate walk that sets the rate on every row of
 * each listed code. The marker is y2022_1, but the pass writes y2022 as well. Inserted rows get 1
 * in both, and superseded old codes get y2022=3 where it is still 0. That is why a database whose
 * tarifi lacks y2022 is refused.
 */
#include "tariff/revise/program.h"

namespace tariff::data {
// Parsed with the three field kinds listed below, both for the VALUES statement and for the plan's
// rows.
extern const char tarifa2022_1[]; // tarifa2022_1.txt: "old new rate", one split row a line
// Parsed as a code and a number, for the rate-change table and the plan's rate rows.
extern const char tarifa2022_2[]; // tarifa2022_2.txt: "code rate", one rate change a line
} // namespace tariff::data

namespace revise {

// The table is laid out by hand, one step or statement to a line.
// clang-format off
const tariff::Program& program()
{
    using tariff::Field;
    using tariff::Source;
    // Built on first call and shared by reference. requiredColumn is checked only when the marker
    // column is absent, that is, for a whole pass, and its %1 is filled with the database name.
    // Setting rateChanges makes the statements, the probes and the run add the rate table, its
    // probe and the rate walk.
    static const tariff::Program p{
        .name = QStringLiteral("tariff-revise"),
        .clientHeight = 445,
        .connectsWithWindow = false,

        .markerColumn = QStringLiteral("y2022_1"),
        // The revision writes y2022, which tariff-remap adds: a database it
        // has not updated yet is left untouched.
        .requiredColumn = tariff::RequiredColumn{
            .column = QStringLiteral("y2022"),
            .message = QStringLiteral("Базата %1 уште не е ажурирана со tariff-remap (табелата tarifi нема колона y2022). "
                                      "Прво извршете го tariff-remap, а потоа повторно tariff-revise. "
                                      "Во базата %1 ништо не е променето."),
            .advice = QStringLiteral("run tariff-remap first"),
        },

        .pairs = {
            .name = QStringLiteral("tarifa2022_1"),
            .create = QStringLiteral("CREATE TABLE `tarifa2022_1` ( `ct22_1` varchar(10) NULL, `ct22_2` varchar(10) NULL, `cs` float ) ENGINE=MyISAM CHARACTER SET='cp1251'"),
            .insert = tariff::valuesStatement(QStringLiteral("INSERT INTO `tarifa2022_1` VALUES"),
                                              tariff::data::tarifa2022_1, {Field::Code, Field::Code, Field::Number}),
            .select = QStringLiteral("select * from tarifa2022_1 order by ct22_1"),
            .drop = QStringLiteral("drop table if exists tarifa2022_1"),
            .data = tariff::data::tarifa2022_1,
            .fields = {Field::Code, Field::Code, Field::Number},
            .columns = {QStringLiteral("ct22_1"), QStringLiteral("ct22_2"), QStringLiteral("cs")},
        },
        .oldCodeColumn = QStringLiteral("ct22_1"),
        .newCodeColumn = QStringLiteral("ct22_2"),

        .addMarker = QStringLiteral("ALTER TABLE `tarifi` ADD COLUMN `y2022_1` int(1) NOT NULL"),
        .mark = QStringLiteral("update tarifi set y2022_1=1 where tarifa=:tar"),
        .insert = QStringLiteral("insert into tarifi (tar1, tar2, tar3, tar4, opis, stapka, em, tarifa, ddv, y2022, y2022_1) values (:t1, :t2, :t3, :t4, :op, :st, :e, :tar, :ddv_, 1, 1)"),
        .description = Source::oldRow(QStringLiteral("opis")),
        .rate = Source::pair(QStringLiteral("cs")),
        .supersede = QStringLiteral("update tarifi set y2022=3 where tarifa=:tar and y2022=0"),
        .supersedeColumn = QStringLiteral("y2022"),

        .rateChanges = tariff::RateChanges{
            .table = {
                .name = QStringLiteral("tarifa2022_2"),
                .create = QStringLiteral("CREATE TABLE `tarifa2022_2` ( `ct` varchar(10) NULL, `cs` float ) ENGINE=MyISAM CHARACTER SET='cp1251'"),
                .insert = tariff::valuesStatement(QStringLiteral("INSERT INTO `tarifa2022_2` VALUES"),
                                                  tariff::data::tarifa2022_2, {Field::Code, Field::Number}),
                .select = QStringLiteral("select * from tarifa2022_2 order by ct"),
                .drop = QStringLiteral("drop table if exists tarifa2022_2"),
                .data = tariff::data::tarifa2022_2,
                .fields = {Field::Code, Field::Number},
                .columns = {QStringLiteral("ct"), QStringLiteral("cs")},
            },
            .codeColumn = QStringLiteral("ct"),
            .rateColumn = QStringLiteral("cs"),
            .update = QStringLiteral("update tarifi set stapka=:cstapka where tarifa=:tar"),
        },
    };
    return p;
}
// clang-format on

} // namespace revise
