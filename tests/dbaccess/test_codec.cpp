#include "dbaccess/codec.h"
#include "dbaccess/error.h"
#include "dbaccess/value.h"

#include <QTest>

class CodecTest : public QObject {
    Q_OBJECT
private slots:
    void macedonianLettersHaveTheirCodePageBytes()
    {
        // Seven capitals, a space, seven small letters, then a phrase: bytes 0 to 6 are the
        // capitals, byte 7 is the space and bytes 8 to 14 are the small letters.
        const QString text = QStringLiteral("ЃЌЈЉЊЅЏ ѓќјљњѕџ Ќе се инсталира");
        const QByteArray bytes = db::windows1251().encode(text);
        QCOMPARE(bytes.left(7), QByteArray("\x81\x8d\xa3\x8a\x8c\xbd\x8f"));
        QCOMPARE(bytes.mid(8, 7), QByteArray("\x83\x9d\xbc\x9a\x9c\xbe\x9f"));
        // Decoding what was just encoded must give the same text back, so these letters map one to
        // one.
        QCOMPARE(db::windows1251().decode(bytes), text);
    }

    void everyByteComesBackUnchanged()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        // Decoding and then re-encoding every byte from 0 to 255 must reproduce the input. So even
        // a byte with no letter, such as 0x98 in the rows below, decodes to a character that
        // encodes back to that byte.
        QCOMPARE(db::windows1251().encode(db::windows1251().decode(all)), all);
    }

    // The table comes from the system on Windows and from iconv elsewhere:
    // the bytes where code page tables are known to differ stand for the
    // same characters on both.
    void bytesStandForTheSameCharactersEverywhere_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("character");
        QTest::newRow("0x80 Ђ") << 0x80 << 0x0402;
        QTest::newRow("0x88 euro sign") << 0x88 << 0x20AC;
        QTest::newRow("0x98 undefined") << 0x98 << 0x0098;
        QTest::newRow("0xA0 no-break space") << 0xA0 << 0x00A0;
        QTest::newRow("0xAD soft hyphen") << 0xAD << 0x00AD;
        QTest::newRow("0xB9 numero sign") << 0xB9 << 0x2116;
        QTest::newRow("0xC0 А") << 0xC0 << 0x0410;
        QTest::newRow("0xFF я") << 0xFF << 0x044F;
    }
    void bytesStandForTheSameCharactersEverywhere()
    {
        QFETCH(int, byte);
        QFETCH(int, character);
        const QByteArray bytes(1, static_cast<char>(byte));
        QCOMPARE(db::windows1251().decode(bytes), QString(QChar(character)));
        // Both directions are checked, so a table that decodes correctly but encodes another way
        // still fails.
        QCOMPARE(db::windows1251().encode(QString(QChar(character))), bytes);
    }

    void aCharacterOutsideTheCodePageIsNamed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("Greek") << QStringLiteral("Ελλάδα") << QStringLiteral("'Ε' (U+0395)");
        // The Cyrillic letters and the euro sign encode, and the error names the first character
        // that does not.
        QTest::newRow("after letters it holds") << QStringLiteral("Ќе € ű") << QStringLiteral("'ű' (U+0171)");
        // The emoji is a surrogate pair in a QString, yet the message must name the whole
        // character and its full code point rather than either half.
        QTest::newRow("beyond U+FFFF") << QStringLiteral("ab😀") << QStringLiteral("'😀' (U+1F600)");
    }
    void aCharacterOutsideTheCodePageIsNamed()
    {
        QFETCH(QString, text);
        QFETCH(QString, named);
        try {
            db::windows1251().encode(text);
            // Reaching this line means encode returned normally, which fails the row.
            QFAIL("no error");
        } catch (const db::Error& e) {
            // The named character is quoted and followed by its code point in U+ form, for example
            // "'Ε' (U+0395)".
            QCOMPARE(e.text(), QStringLiteral("The character %1 cannot be written in Windows-1251").arg(named));
        }
    }

    void fractionalNumbersUseAFullStopWhateverTheLocale()
    {
        // Both the Qt default locale and the C numeric locale are changed, so a formatter that
        // followed either one would fail the comparisons below.
        QLocale::setDefault(QLocale(QLocale::Macedonian));
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        QCOMPARE(db::Value::fractional(2.7).toText(), QStringLiteral("2.7"));
        QCOMPARE(db::Value::fractional(6.5).toText(), QStringLiteral("6.5"));
        // The float widened to double is 2.7000000476837158…, and the expected text keeps 15
        // significant digits. So toText rounds to 15 digits and drops trailing zeros, which is why
        // plain 2.7 prints as "2.7".
        QCOMPARE(db::Value::fractional(static_cast<double>(2.7f)).toText(), QStringLiteral("2.70000004768372"));
        QCOMPARE(db::Value::whole(-42).toText(), QStringLiteral("-42"));
        // Resets both locales so later slots in this run format numbers as usual.
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_NUMERIC, "C");
    }

    // A default-constructed Value is null, and asking for its text throws db::Error instead of
    // returning an empty string.
    void aNullHasNoTextForm() { QVERIFY_THROWS_EXCEPTION(db::Error, db::Value().toText()); }
};

// Runs the slots under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(CodecTest)
#include "test_codec.moc"
