/*
 * Builds and reads back MySQL test databases for the tariff tool, and computes the tarifi contents
 * that a remap or revise run should leave behind. createTarifi writes the schema and rows as one
 * SQL script through testing::runSql, and tarifi, tables, columns and scalar read them back over
 * testing connections. expectedRemap and expectedRevise replay the pair files over a ModelRow copy
 * of the input rows and render each row as '|'-joined columns, in the order tarifi selects them,
 * then sort the result. Driver owns a Run and a Window that share journal_, shows the window,
 * waits for runEnded, and then copies the widget state into an Outcome.
 */
#include "tarififixture.h"

#include "builtindata.h"

#include "support/testserver.h"

#include "desktop/errorreporter.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace fixture {
namespace {

// Returns an absent value as NULL and anything else single-quoted. Backslashes are doubled before
// quotes are escaped, so O'Neil becomes 'O\'Neil' and the added backslash is not doubled again.
QString literal(const std::optional<QString>& v)
{
    if (!v)
        return QStringLiteral("NULL");
    QString t = *v;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// A row with the wrong field count aborts the whole test process.
QList<QStringList> readData(const QString& file, int fields)
{
    const QList<QStringList> rows = dataFile(file);
    for (const QStringList& row : rows)
        if (row.size() != fields)
            qFatal("malformed row in %s", qPrintable(file));
    return rows;
}

// A row of the model: the columns as tarifi() shows them.
struct ModelRow {
    QString tarifa;
    // createTarifi never writes tar1..tar4, so input rows show NULL there; only newRow fills them.
    QStringList parts{QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL")};
    QString opis, stapka, em, ddv;
    int y2022 = 0;
    int y2022_1 = 0;

    // y2022 is always rendered, and y2022_1 only when the caller says the column exists.
    QString shown(bool withY2022_1) const
    {
        QStringList cols{tarifa};
        cols << parts << opis << stapka << em << ddv << QString::number(y2022);
        if (withY2022_1)
            cols << QString::number(y2022_1);
        return cols.join(QLatin1Char('|'));
    }
};

QList<ModelRow> modelRows(const QList<Row>& rows)
{
    QList<ModelRow> out;
    for (const Row& r : rows) {
        ModelRow m;
        m.tarifa = r.tarifa;
        m.opis = r.opis.value_or(QStringLiteral("NULL"));
        m.stapka = r.stapka.value_or(QStringLiteral("NULL"));
        m.em = r.em.value_or(QStringLiteral("NULL"));
        m.ddv = r.ddv ? QString::number(*r.ddv) : QStringLiteral("NULL");
        // y2022_1 stays 0, matching the 0 that createTarifi inserts for that column.
        m.y2022 = r.y2022;
        out << m;
    }
    return out;
}

bool holds(const QList<ModelRow>& rows, const QString& code)
{
    return std::any_of(rows.cbegin(), rows.cend(), [&](const ModelRow& r) { return r.tarifa == code; });
}

// The returned pointer points into rows and is invalidated once rows grows.
const ModelRow* firstOf(const QList<ModelRow>& rows, const QString& code)
{
    for (const ModelRow& r : rows)
        if (r.tarifa == code)
            return &r;
    return nullptr;
}

ModelRow newRow(const QString& code, const ModelRow& from)
{
    ModelRow m = from;
    m.tarifa = code;
    // Splits a ten-digit code 4+2+2+2, so 2002909110 gives 2002, 90, 91 and 10.
    m.parts = {code.mid(0, 4), code.mid(4, 2), code.mid(6, 2), code.mid(8, 2)};
    // A freshly inserted row carries both markers set to 1.
    m.y2022 = 1;
    m.y2022_1 = 1;
    return m;
}

QList<Pair> inOldCodeOrder(QList<Pair> pairs)
{
    // The sort is stable, so pairs with the same old code keep their file order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.oldCode < b.oldCode; });
    return pairs;
}

QStringList shownAll(const QList<ModelRow>& rows, bool withY2022_1)
{
    QStringList out;
    for (const ModelRow& r : rows)
        out << r.shown(withY2022_1);
    // Sorting makes the comparison independent of row order.
    return sorted(out);
}

} // namespace

void dropDatabase(const QString& database)
{
    testing::runSql(QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(database));
}

void createTarifi(const QString& database, int markers, const QList<Row>& rows)
{
    // %2 and %3 add the NOT NULL marker columns only when their flags are set.
    QString sql =
        QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1` CHARACTER SET cp1251;\n"
                       "CREATE TABLE `%1`.tarifi (id int auto_increment PRIMARY KEY, tarifa varchar(10), "
                       "tar1 varchar(4), tar2 varchar(2), tar3 varchar(2), tar4 varchar(2), opis varchar(255), "
                       "stapka varchar(10), em varchar(10), ddv int%2%3) ENGINE=MyISAM CHARACTER SET cp1251;\n")
            .arg(database, markers & WithY2022 ? QStringLiteral(", y2022 int(1) NOT NULL") : QString(),
                 markers & WithY2022_1 ? QStringLiteral(", y2022_1 int(1) NOT NULL") : QString());
    // Without rows, the script only recreates the schema.
    if (!rows.isEmpty()) {
        const bool y = markers & WithY2022;
        QStringList values;
        for (const Row& r : rows) {
            QStringList v{literal(r.tarifa), literal(r.opis), literal(r.stapka), literal(r.em),
                          r.ddv ? QString::number(*r.ddv) : QStringLiteral("NULL")};
            if (y)
                v << QString::number(r.y2022);
            if (markers & WithY2022_1)
                v << QStringLiteral("0");
            values << QLatin1Char('(') + v.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        // The column list matches the order in which the values were built.
        sql += QStringLiteral("INSERT INTO `%1`.tarifi (tarifa, opis, stapka, em, ddv%2%3) VALUES\n%4;\n")
                   .arg(database, y ? QStringLiteral(", y2022") : QString(),
                        markers & WithY2022_1 ? QStringLiteral(", y2022_1") : QString(),
                        values.join(QStringLiteral(",\n")));
    }
    testing::runSql(sql);
}

QStringList tarifi(const QString& database)
{
    const QStringList cols = columns(database, QStringLiteral("tarifi"));
    QStringList shown{QStringLiteral("tarifa"), QStringLiteral("tar1"), QStringLiteral("tar2"),
                      QStringLiteral("tar3"),   QStringLiteral("tar4"), QStringLiteral("opis"),
                      QStringLiteral("stapka"), QStringLiteral("em"),   QStringLiteral("ddv")};
    // Marker columns are selected only if they exist, so the query works on every schema variant.
    for (const QString& marker : {QStringLiteral("y2022"), QStringLiteral("y2022_1")})
        if (cols.contains(marker))
            shown << marker;
    auto c = testing::connect(database);
    // Ordering by id returns rows in insertion order.
    return testing::rows(*c, QStringLiteral("SELECT %1 FROM tarifi ORDER BY id").arg(shown.join(QLatin1Char(','))));
}

QStringList tables(const QString& database)
{
    // An empty database name is enough for querying information_schema.
    auto c = testing::connect(QString());
    return testing::rows(*c,
                         QStringLiteral("SELECT table_name FROM information_schema.tables "
                                        "WHERE table_schema='%1' ORDER BY table_name")
                             .arg(database));
}

QStringList columns(const QString& database, const QString& table)
{
    auto c = testing::connect(QString());
    return testing::rows(*c,
                         QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                        "table_schema='%1' AND table_name='%2' ORDER BY ordinal_position")
                             .arg(database, table));
}

QString scalar(const QString& database, const QString& sql)
{
    auto c = testing::connect(database);
    return testing::scalar(*c, sql);
}

QList<Pair> remapPairs()
{
    QList<Pair> out;
    for (const QStringList& r : readData(QStringLiteral("remap/tarifa2022.txt"), 2))
        out << Pair{r[0], r[1], {}};
    return out;
}

QList<Pair> splitRows()
{
    QList<Pair> out;
    for (const QStringList& r : readData(QStringLiteral("revise/tarifa2022_1.txt"), 3))
        out << Pair{r[0], r[1], r[2]};
    return out;
}

QList<std::pair<QString, QString>> rateChanges()
{
    QList<std::pair<QString, QString>> out;
    for (const QStringList& r : readData(QStringLiteral("revise/tarifa2022_2.txt"), 2))
        out << std::pair{r[0], r[1]};
    return out;
}

QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

QStringList expectedRemap(const QList<Row>& rows)
{
    QList<ModelRow> t = modelRows(rows);
    for (auto& r : t)
        r.y2022 = 0; // the column is added with 0 on every row
    // Pairs are applied in old-code order. An existing new code marks all its rows; a missing one
    // is copied from the first row of its old code, and an absent old code adds nothing.
    const QList<Pair> pairs = inOldCodeOrder(remapPairs());
    for (const Pair& p : pairs) {
        if (holds(t, p.newCode)) {
            for (ModelRow& r : t)
                if (r.tarifa == p.newCode)
                    r.y2022 = 1;
        } else if (const ModelRow* from = firstOf(t, p.oldCode)) {
            // The row is copied before t grows, while from is still valid.
            ModelRow m = newRow(p.newCode, *from);
            m.opis = QStringLiteral("тарифа 2022");
            t << m;
        }
    }
    // Old-code rows still at 0 become 2, while rows already marked 1 as a new code keep that
    // value.
    for (const Pair& p : pairs)
        for (ModelRow& r : t)
            if (r.tarifa == p.oldCode && r.y2022 == 0)
                r.y2022 = 2;
    return shownAll(t, false);
}

QStringList expectedRevise(const QList<Row>& rows, bool hasY2022_1Column)
{
    // Unlike remap, y2022 keeps its input value here.
    QList<ModelRow> t = modelRows(rows);
    const QList<Pair> pairs = inOldCodeOrder(splitRows());
    for (const Pair& p : pairs) {
        if (holds(t, p.newCode)) {
            for (ModelRow& r : t)
                if (r.tarifa == p.newCode)
                    r.y2022_1 = 1;
        } else if (const ModelRow* from = firstOf(t, p.oldCode)) {
            ModelRow m = newRow(p.newCode, *from);
            m.stapka = p.rate;
            t << m;
        }
    }
    // Rate changes run after the inserts and override the rate on every row with that code,
    // inserted rows included.
    for (const auto& [code, rate] : rateChanges())
        for (ModelRow& r : t)
            if (r.tarifa == code)
                r.stapka = rate;
    // Old-code rows whose y2022 is still 0 become 3.
    for (const Pair& p : pairs)
        for (ModelRow& r : t)
            if (r.tarifa == p.oldCode && r.y2022 == 0)
                r.y2022 = 3;
    return shownAll(t, hasY2022_1Column);
}

Driver::Driver(const tariff::Program& program)
    : run_(std::make_unique<tariff::Run>(program, journal_)),
      window_(std::make_unique<tariff::Window>(program, *run_, journal_))
{
    // Using window_ as the context ties the connection's lifetime to the window.
    QObject::connect(window_.get(), &tariff::Window::runEnded, window_.get(), [this](bool completed) {
        ended_ = true;
        completed_ = completed;
    });
}

Driver::~Driver() = default;

Outcome Driver::run(int timeoutMs)
{
    window_->showAndActivate();
    // qWaitFor processes events until ended_ is set. A timeout only warns, and the state is
    // returned with ended false.
    if (!QTest::qWaitFor([this] { return ended_; }, timeoutMs))
        qWarning("the run did not end within %d ms", timeoutMs);
    return state();
}

Outcome Driver::state() const
{
    Outcome o;
    o.ended = ended_;
    o.completed = completed_;
    // The widgets Label1, bar and closeButton must exist, because findChild results are
    // dereferenced directly.
    o.label = window_->findChild<QLabel*>(QStringLiteral("Label1"))->text();
    const auto* bar = window_->findChild<QProgressBar*>(QStringLiteral("bar"));
    o.barValue = bar->value();
    o.barMaximum = bar->maximum();
    // Read from the process-wide ErrorReporter, not from this window alone.
    o.errors = desktop::ErrorReporter::instance().reported();
    o.windowVisible = window_->isVisible();
    o.closeButtonVisible = window_->findChild<QPushButton*>(QStringLiteral("closeButton"))->isVisible();
    return o;
}

Outcome runOnce(const tariff::Program& program)
{
    Driver d(program);
    return d.run();
}

QStringList preflightReads()
{
    // The exact reads a preflight issues: whether tarifi exists in baza and in baza1, then, for
    // each of those schemas that exists, which of SELECT to INDEX the current user holds neither
    // globally, nor on the schema (matched with LIKE), nor on any table in it.
    return {
        QStringLiteral(
            "SELECT table_type FROM information_schema.tables WHERE table_schema='baza' AND table_name='tarifi'"),
        QStringLiteral(
            "SELECT table_type FROM information_schema.tables WHERE table_schema='baza1' AND table_name='tarifi'"),
        QStringLiteral(
            "SELECT w.db, w.privilege, CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''') AS grantee FROM (SELECT 'baza' AS db, 'SELECT' AS privilege"
            " UNION ALL SELECT 'baza' AS db, 'INSERT' AS privilege"
            " UNION ALL SELECT 'baza' AS db, 'UPDATE' AS privilege"
            " UNION ALL SELECT 'baza' AS db, 'CREATE' AS privilege"
            " UNION ALL SELECT 'baza' AS db, 'DROP' AS privilege"
            " UNION ALL SELECT 'baza' AS db, 'ALTER' AS privilege"
            " UNION ALL SELECT 'baza' AS db, 'INDEX' AS privilege"
            " UNION ALL SELECT 'baza1' AS db, 'SELECT' AS privilege"
            " UNION ALL SELECT 'baza1' AS db, 'INSERT' AS privilege"
            " UNION ALL SELECT 'baza1' AS db, 'UPDATE' AS privilege"
            " UNION ALL SELECT 'baza1' AS db, 'CREATE' AS privilege"
            " UNION ALL SELECT 'baza1' AS db, 'DROP' AS privilege"
            " UNION ALL SELECT 'baza1' AS db, 'ALTER' AS privilege"
            " UNION ALL SELECT 'baza1' AS db, 'INDEX' AS privilege) w WHERE w.db IN (SELECT schema_name FROM information_schema.schemata)"
            " AND NOT EXISTS (SELECT * FROM information_schema.user_privileges u WHERE u.grantee = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''') AND u.privilege_type = w.privilege)"
            " AND NOT EXISTS (SELECT * FROM information_schema.schema_privileges s WHERE s.grantee = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''') AND w.db LIKE s.table_schema AND s.privilege_type = w.privilege)"
            " AND NOT EXISTS (SELECT * FROM information_schema.table_privileges t WHERE t.grantee = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''') AND t.table_schema = w.db AND t.privilege_type = w.privilege)"
            " ORDER BY w.db, w.privilege"),
    };
}

void runMainPass(const tariff::Program& program, tariff::JournalSink& sink)
{
    const tariff::Journal journal{&sink};
    // Runs mainPass on a temporary Run whose journal writes to sink.
    tariff::Run(program, journal).mainPass();
}

void planMainPass(const tariff::Program& program, tariff::JournalSink& sink)
{
    const tariff::Journal journal{&sink};
    // Same as runMainPass, but through the object returned by Run::plan.
    tariff::Run::plan(program, journal)->mainPass();
}

} // namespace fixture
