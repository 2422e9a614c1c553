// The executable swap, on folders of files (no server needed).

#include "schema-upgrade/exeswap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using upgrade::SwapResult;
using Outcome = upgrade::SwapResult::Outcome;

// Registers the Outcome enum as a Qt meta-type; QTest::addColumn<Outcome> and QFETCH in the
// data-driven swap test can only handle registered types.
Q_DECLARE_METATYPE(upgrade::SwapResult::Outcome)

namespace {

// Creates or truncates the file and writes the bytes. A file that cannot be opened stops the whole
// test process through qFatal, since every later comparison would rest on a folder that was never
// built.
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
    // Hidden is included so dot-files left in the folder by the swap show up too. NoDotAndDotDot
    // drops "." and "..". Sorting by name gives the fixed order in which the expected lists of
    // swap_data are written. Folders are listed but not entered.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (fi.isDir()) {
            out << fi.fileName() + QLatin1Char('/');
            continue;
        }
        QFile f(fi.filePath());
        f.open(QIODevice::ReadOnly);
        // A file named "other.dll" holding "x" becomes "other.dll=x". The contents are read as
        // Latin-1, the encoding swap() writes them in.
        out << fi.fileName() + QLatin1Char('=') + QString::fromLatin1(f.readAll());
    }
    return out;
}

// The swap as a user without rights to write into `folder`. Root writes
// everywhere, so as root the swap runs in a child process that has become
// the unprivileged user "nobody" first.
SwapResult swapWithoutWriteRights(const QString& folder)
{
    // Mode 0555 clears every write bit on the folder itself. An unprivileged user can then create,
    // rename or remove no entry in it. swap() sets the mode back to 0700 afterwards.
    if (::chmod(QFile::encodeName(folder).constData(), 0555) != 0)
        qFatal("cannot make %s read-only", qPrintable(folder));
    // For a non-root user the mode change alone already bars writing, so the swap runs in this
    // process.
    if (::geteuid() != 0)
        return upgrade::swapExecutable(folder);

    // The result has to come back through a pipe: after fork the child's SwapResult lives in a
    // separate address space.
    int channel[2];
    if (::pipe(channel) != 0)
        qFatal("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Status stays 1 unless both the identity change and the full write succeed. The group is
        // changed before the user because setgid would be refused once the user is no longer root.
        int status = 1;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const SwapResult r = upgrade::swapExecutable(folder);
            // The message is the outcome as a decimal integer, a newline, then the problem text in
            // UTF-8. An outcome of integer value n with an empty problem gives "n\n".
            const QByteArray message = QByteArray::number(int(r.outcome)) + '\n' + r.problem.toUtf8();
            // Exit status is 0 only when the whole message went out in a single write.
            status = ::write(channel[1], message.constData(), size_t(message.size())) == message.size() ? 0 : 1;
        }
        ::_exit(status);
    }
    ::close(channel[1]);
    QByteArray message;
    char buffer[512];
    // Reads until read returns 0 at end of file. That comes only once every write end is closed:
    // the parent closed its own copy just above, and the child's closes when it exits.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal, or ending with a nonzero status, means no result arrived. The
    // test process stops rather than compare a partial message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("the unprivileged swap did not run");
    const qsizetype newline = message.indexOf('\n');
    // Splits at the first newline only, so a problem text with newlines of its own stays whole.
    // "3\nabc" gives newline 1, outcome text "3" and problem "abc".
    return {Outcome(message.left(newline).toInt()), QString::fromUtf8(message.mid(newline + 1))};
}

} // namespace

class ExeSwapTest : public QObject {
    Q_OBJECT

private slots:
    // Each row holds the folder's entries before the swap, in the "name=content" or "name/" form
    // listing() produces. It then gives whether the folder is writable, the expected outcome, a
    // part of the problem text (empty when none is expected) and the sorted listing afterwards.
    void swap_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("problem"); // a part of the reported problem
        QTest::addColumn<QStringList>("after");
        const QString none;
        // The staged content replaces the executable's and the staged name disappears; other files
        // keep their content.
        QTest::newRow("staged present") << QStringList{"tarnelII.exe=old", "tarnelII._=new", "other.dll=x"} << true
                                        << Outcome::Replaced << none << QStringList{"other.dll=x", "tarnelII.exe=new"};
        QTest::newRow("staged absent: executable left alone")
            << QStringList{"tarnelII.exe=old"} << true << Outcome::NothingStaged << none
            << QStringList{"tarnelII.exe=old"};
        QTest::newRow("nothing at all") << QStringList{} << true << Outcome::NothingStaged << none << QStringList{};
        QTest::newRow("no executable yet")
            << QStringList{"tarnelII._=new"} << true << Outcome::Replaced << none << QStringList{"tarnelII.exe=new"};
        // A target that cannot be replaced, even by root: a folder with
        // files in it. Both stay as they were, nothing is left behind.
        QTest::newRow("executable is a folder")
            << QStringList{"tarnelII.exe/", "tarnelII.exe/part=1", "tarnelII._=new"} << true << Outcome::NotReplaced
            << "tarnelII.exe cannot be removed" << QStringList{"tarnelII._=new", "tarnelII.exe/"};
        QTest::newRow("staged is not a file")
            << QStringList{"tarnelII.exe=old", "tarnelII._/"} << true << Outcome::NotReplaced
            << "tarnelII._ is not a file" << QStringList{"tarnelII._/", "tarnelII.exe=old"};
        // Without write rights the existing executable cannot be moved aside. The swap stops
        // before any rename, and both files keep their contents.
        QTest::newRow("folder not writable")
            << QStringList{"tarnelII.exe=old", "tarnelII._=new"} << false << Outcome::NotReplaced
            << "tarnelII.exe cannot be moved aside" << QStringList{"tarnelII._=new", "tarnelII.exe=old"};
        QTest::newRow("folder not writable, no executable yet")
            << QStringList{"tarnelII._=new"} << false << Outcome::NotReplaced
            << "tarnelII._ cannot be renamed to tarnelII.exe" << QStringList{"tarnelII._=new"};
        // With nothing staged the outcome is NothingStaged even without write rights. The check
        // for a staged file therefore comes before any attempt to write.
        QTest::newRow("folder not writable, nothing staged")
            << QStringList{"tarnelII.exe=old"} << false << Outcome::NothingStaged << none
            << QStringList{"tarnelII.exe=old"};
    }
    void swap()
    {
        QFETCH(QStringList, before);
        QFETCH(bool, writable);
        QFETCH(Outcome, outcome);
        QFETCH(QString, problem);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Entries are made in the order listed. A folder entry must come before the files inside
        // it, because write() creates no missing folders.
        for (const QString& entry : before) {
            if (entry.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir(dir.path()).mkpath(entry));
                continue;
            }
            // section splits at the first "=": "a=b=c" gives the name "a" and the content "b=c".
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            write(dir.filePath(name), entry.section(QLatin1Char('='), 1).toLatin1());
        }
        const SwapResult result = writable ? upgrade::swapExecutable(dir.path()) : swapWithoutWriteRights(dir.path());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        QCOMPARE(result.outcome, outcome);
        // failed() must be true for NotReplaced and false for Replaced and NothingStaged.
        QCOMPARE(result.failed(), outcome == Outcome::NotReplaced);
        if (problem.isEmpty())
            QVERIFY2(result.problem.isEmpty(), qPrintable(result.problem));
        else
            QVERIFY2(result.problem.startsWith(QStringLiteral("The executable was not replaced: "))
                         && result.problem.contains(problem),
                     qPrintable(result.problem));
        QCOMPARE(listing(dir.path()), after);
        // For the row whose executable is a folder, the file inside that folder must also be left
        // untouched.
        if (before.contains(QStringLiteral("tarnelII.exe/part=1")))
            QCOMPARE(listing(dir.filePath(QStringLiteral("tarnelII.exe"))), QStringList{"part=1"});
    }

    void missingFolderIsReportedAndNotCreated()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("no such folder"));
        // The missing folder is passed as it is. The swap must report it and must not create it,
        // which the last check confirms.
        const SwapResult result = upgrade::swapExecutable(folder);
        QCOMPARE(result.outcome, Outcome::NotReplaced);
        QCOMPARE(result.problem,
                 QStringLiteral("The executable was not replaced: the folder %1 does not exist.").arg(folder));
        QVERIFY(!QFileInfo::exists(folder));
    }
};

// Expands to a main() that runs the tests with a QCoreApplication and no GUI platform.
QTEST_GUILESS_MAIN(ExeSwapTest)
#include "test_exe_swap.moc"
