// A radio's own number: what a scan or a sheet's cell may hold, and the one form it is kept in.
#include "radio/radio_number.h"

#include <QtTest>

using namespace xiema;

class RadioNumberTest : public QObject {
    Q_OBJECT

private slots:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept"); // empty: refused
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("why"); // a word the refusal names

        // The refused rows put 0 as their kind; numbers() returns before comparing it.
        const int imei = int(RadioNumberKind::Imei), meid = int(RadioNumberKind::Meid),
                  esn = int(RadioNumberKind::Esn), serial = int(RadioNumberKind::Serial);
        // With every second digit doubled, and the digits of a two-digit result added, this sums
        // to 60, and a multiple of 10 passes. A last digit of 9 makes 61, and the swapped 3 and 7
        // make 65, so the next two rows are refused.
        QTest::newRow("imei") << "490154203237518" << "490154203237518" << imei << "";
        QTest::newRow("imei, last digit off") << "490154203237519" << "" << 0 << "check digit";
        QTest::newRow("imei, two digits swapped") << "490154203273518" << "" << 0 << "check digit";
        // Zeros sum to 0, which is a multiple of 10, so the check digit gives no ground to refuse
        // them.
        QTest::newRow("imei, all zeros") << "000000000000000" << "000000000000000" << imei << "";
        QTest::newRow("meid, lower case") << "a1000012345601" << "A1000012345601" << meid << "";
        // Decimal digits are hex digits too, so the length decides here: 14 characters make a
        // MEID, as 8 make an ESN in the next row.
        QTest::newRow("meid, all digits") << "99000012345678" << "99000012345678" << meid << "";
        QTest::newRow("esn") << "8001a2b3" << "8001A2B3" << esn << "";
        // G is no hex digit, so a text as long as a MEID is kept as a serial instead of being
        // refused. The next row does the same for 15 characters that are not all digits.
        QTest::newRow("14 not hex is a serial") << "G1000012345601" << "G1000012345601" << serial << "";
        QTest::newRow("15 with a letter is a serial") << "49015420323751X" << "49015420323751X" << serial << "";
        QTest::newRow("serial with dashes") << " sn-2024-0001\t" << "SN-2024-0001" << serial << "";
        QTest::newRow("shortest") << "ab-123" << "AB-123" << serial << "";
        QTest::newRow("longest") << QString(32, u'7') << QString(32, u'7') << serial << "";
        QTest::newRow("too short") << "AB123" << "" << 0 << "5 characters";
        QTest::newRow("too long") << QString(33, u'7') << "" << 0 << "33 characters";
        QTest::newRow("empty") << "   " << "" << 0 << "no radio number";
        QTest::newRow("inner blank") << "A100 0012345601" << "" << 0 << "\" \"";
        QTest::newRow("underscore") << "SN_0001" << "" << 0 << "\"_\"";
        // Unicode counts the full-width zero as a digit, so a plain "is it a digit" test would let
        // it through; only the ASCII form may be kept.
        QTest::newRow("full-width digit") << QStringLiteral("A10000123456０1") << "" << 0 << QStringLiteral("\"０\"");
        QTest::newRow("chinese") << QStringLiteral("机身号123456") << "" << 0 << QStringLiteral("\"机\"");
    }

    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(int, kind);
        QFETCH(QString, why);
        Message problem;
        const std::optional<RadioNumber> number = ParseRadioNumber(text, &problem);
        if (kept.isEmpty()) {
            QVERIFY(!number);
            QVERIFY2(problem.en.contains(why), qPrintable(problem.en));
            QVERIFY(!problem.zh.isEmpty());
            return;
        }
        QVERIFY2(number, qPrintable(problem.en));
        QCOMPARE(number->text, kept);
        QCOMPARE(int(number->kind), kind);
        // A caller may tell success by the message alone, so an accepted number must leave it
        // empty.
        QVERIFY(problem.isEmpty());
    }

    // A scan and a sheet's cell of the same label meet as one text.
    void oneFormForComparing()
    {
        QCOMPARE(NormalRadioNumber(" a1000012345601 "), ParseRadioNumber("A1000012345601")->text);
    }
};

QTEST_GUILESS_MAIN(RadioNumberTest)
#include "test_radio_number.moc"
