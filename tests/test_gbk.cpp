// The GBK table on this platform's codec; the Windows build runs the same table under wine.
#include "link/gbk.h"
#include "gbk_cases.h"

#include <QtTest>

using namespace xiema;

// Runs the shared table of GBK cases through this build's codec in both directions. A text with a
// GBK form must agree across ToGbk, GbkLength and FromGbk, while one without gives no bytes and
// length -1. The decoding cases go from bytes to text only.
class TestGbk : public QObject {
    Q_OBJECT
private slots:
    void encodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("encodable");
        QTest::addColumn<QByteArray>("bytes");
        for (const auto &c : gbk_cases::Encodings())
            QTest::newRow(c.name) << c.text << c.bytes.has_value() << c.bytes.value_or(QByteArray());
    }
    void encodes()
    {
        QFETCH(QString, text);
        QFETCH(bool, encodable);
        QFETCH(QByteArray, bytes);
        const auto encoded = ToGbk(text);
        QCOMPARE(encoded.has_value(), encodable);
        if (encodable) {
            QCOMPARE(*encoded, bytes);
            QCOMPARE(GbkLength(text), bytes.size());
            QCOMPARE(FromGbk(bytes), text);
        } else {
            QCOMPARE(GbkLength(text), -1);
            // Codecs often put a question mark in place of a character they cannot encode, so a
            // stored ? must not pass as the typed text.
            QVERIFY(!SameAsTyped(QByteArray("?"), text));
        }
    }

    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        for (const auto &c : gbk_cases::Decodings())
            QTest::newRow(c.name) << c.bytes << c.text;
    }
    void decodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(FromGbk(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestGbk)
#include "test_gbk.moc"
