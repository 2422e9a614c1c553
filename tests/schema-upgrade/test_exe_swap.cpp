// The executable swap, on folders of files (no server needed).

#include "schema-upgrade/exeswap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// The folder as "name=content" (directories as "name/"), sorted.
QStringList listing(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (fi.isDir()) {
            out << fi.fileName() + QLatin1Char('/');
            continue;
        }
        QFile f(fi.filePath());
        f.open(QIODevice::ReadOnly);
        out << fi.fileName() + QLatin1Char('=') + QString::fromLatin1(f.readAll());
    }
    return out;
}

} // namespace

class ExeSwapTest : public QObject {
    Q_OBJECT

private slots:
    void swap_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<bool>("swapped");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("staged present") << QStringList{"tarnelII.exe=old", "tarnelII._=new", "other.dll=x"} << true
                                        << QStringList{"other.dll=x", "tarnelII.exe=new"};
        QTest::newRow("staged absent: executable left alone")
            << QStringList{"tarnelII.exe=old"} << false << QStringList{"tarnelII.exe=old"};
        QTest::newRow("nothing at all") << QStringList{} << false << QStringList{};
        QTest::newRow("no executable yet") << QStringList{"tarnelII._=new"} << true << QStringList{"tarnelII.exe=new"};
        // A target that cannot be replaced, even by root: a folder with
        // files in it. Both stay as they were, nothing is left behind.
        QTest::newRow("executable not replaceable")
            << QStringList{"tarnelII.exe/", "tarnelII.exe/part=1", "tarnelII._=new"} << false
            << QStringList{"tarnelII._=new", "tarnelII.exe/"};
        QTest::newRow("staged is not a file")
            << QStringList{"tarnelII.exe=old", "tarnelII._/"} << false << QStringList{"tarnelII._/", "tarnelII.exe=old"};
    }
    void swap()
    {
        QFETCH(QStringList, before);
        QFETCH(bool, swapped);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        for (const QString& entry : before) {
            if (entry.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir(dir.path()).mkpath(entry));
                continue;
            }
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            write(dir.filePath(name), entry.section(QLatin1Char('='), 1).toLatin1());
        }
        QCOMPARE(upgrade::swapExecutable(dir.path()), swapped);
        QCOMPARE(listing(dir.path()), after);
        if (before.contains(QStringLiteral("tarnelII.exe/part=1")))
            QCOMPARE(listing(dir.filePath(QStringLiteral("tarnelII.exe"))), QStringList{"part=1"});
    }

    void missingFolderChangesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(!upgrade::swapExecutable(dir.filePath(QStringLiteral("no such folder"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no such folder"))));
    }
};

QTEST_GUILESS_MAIN(ExeSwapTest)
#include "test_exe_swap.moc"
