// The default error handler's text as the user sees it.

#include "desktop/errorreporter.h"

#include <QtTest/QtTest>

class ErrorReporterTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a raw error text with what shownText should return. A full stop is added
    // after a final letter or digit ("error 1064" becomes "error 1064."), but not after a full
    // stop or a closing parenthesis. An empty text stays empty.
    void shownTextGetsAFullStopAfterLettersOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Table 'baza.x' doesn't exist"
                                << "Table 'baza.x' doesn't exist.";
        QTest::newRow("full stop") << "Update failed. Found 0 records."
                                   << "Update failed. Found 0 records.";
        QTest::newRow("closing parenthesis") << "Can't connect (111)"
                                             << "Can't connect (111)";
        QTest::newRow("digit") << "error 1064"
                               << "error 1064.";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Runs once per data row and compares the static shownText result with the expected text
    // character for character.
    void shownTextGetsAFullStopAfterLettersOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(desktop::ErrorReporter::shownText(text), shown);
    }
};

QTEST_GUILESS_MAIN(ErrorReporterTest)
#include "test_errorreporter.moc"
