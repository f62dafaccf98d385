// Frames, field encodings and reply decoders.
#include "link/frames.h"
#include "link/gbk.h"

#include <QtTest>

using namespace xiema;

namespace {

// Checks the byte layouts exchanged with the radio without opening a port: fixed blocks, login,
// read and write frames, the hex text of replies, and the decoders that work on that text. Each
// slot ending in _data fills a table that its namesake runs row by row. Bytes spells out expected
// frames as numbers, and Reply puts a 4-byte header before a data area, so that DecodeField
// offsets count from the first data byte.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A read reply: 4 leading bytes, then the data, as the radio's hex text.
QString Reply(const QByteArray &data)
{
    // The explicit length 4 keeps the zero byte; without it the array would end after the R.
    return ReplyHex(QByteArray("R\0\x50\x40", 4) + data);
}

} // namespace

class FramesTest : public QObject {
    Q_OBJECT

private slots:
    void makeBlock_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("block");
        // A block is 16 bytes: a length byte, the text, then FFh as filler. Empty text gives 00h
        // and 15 fillers.
        QTest::newRow("empty") << QByteArray() << (QByteArray(1, 0) + QByteArray(15, char(0xFF)));
        QTest::newRow("ip") << QByteArray("192.168.1.1")
                            << (QByteArray(1, 11) + "192.168.1.1" + QByteArray(4, char(0xFF)));
        QTest::newRow("15 bytes, no filler") << QByteArray(15, 'a') << (QByteArray(1, 15) + QByteArray(15, 'a'));
        // A 16th character would need 17 bytes with the length byte, so the result is an empty
        // array, not a shortened text.
        QTest::newRow("16 bytes gives nothing") << QByteArray(16, 'a') << QByteArray();
    }

    void makeBlock()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, block);
        QCOMPARE(MakeBlock(text), block);
    }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("login") << LoginFrame("580937") << QByteArray("PROM_LIN580937");
        QTest::newRow("read") << ReadFrame(0x50, 0x40) << Bytes({0x52, 0, 0x50, 0x40});
        QTest::newRow("counted write") << WriteFrame(0x48, 2, CountedText("a")) << Bytes({0x57, 0, 0x48, 2, 1, 'a'});
        // The count stays 08h although only 5 bytes follow: WriteFrame sends the count it is given
        // and does not derive it from the data.
        QTest::newRow("terminal id keeps count 08h")
            << WriteFrame(0xB0, 0x08, CountedText("5081")) << Bytes({0x57, 0, 0xB0, 8, 4, '5', '0', '8', '1'});
        QTest::newRow("empty counted text") << CountedText("") << Bytes({0});
    }

    void frames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, bytes);
        QCOMPARE(frame, bytes);
    }

    void replyHex()
    {
        QCOMPARE(ReplyHex(Bytes({0x06})), QString("06"));
        QCOMPARE(ReplyHex(Bytes({0x00, 0xFF, 0x1A})), QString("00FF1A"));
    }

    void decodeField_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("longest");
        QTest::addColumn<QVariant>("text"); // invalid: no text

        QByteArray apn(64, char(0xFF));
        // The literal is split because c is a hex digit and would otherwise be read as part of the
        // \x escape.
        apn.replace(0, 6, QByteArray("\x05" "cmnet"));
        apn.replace(32, 4, QByteArray("\x03" "abc"));
        QTest::newRow("apn name") << Reply(apn) << 0 << 32 << 31 << QVariant(QByteArray("cmnet"));
        QTest::newRow("apn password at 20h") << Reply(apn) << 32 << 16 << 15 << QVariant(QByteArray("abc"));
        QByteArray zero = apn;
        zero[0] = 0;
        // A stored length of 0 counts as no text, which differs from an empty text.
        QTest::newRow("length 0") << Reply(zero) << 0 << 32 << 31 << QVariant();
        QTest::newRow("erased") << Reply(QByteArray(64, char(0xFF))) << 0 << 32 << 31 << QVariant();
        // The length 5 fits the 32-byte field but not the caller's limit of 4, so the text is
        // refused, not cut.
        QTest::newRow("above the caller's longest") << Reply(apn) << 0 << 32 << 4 << QVariant();
        QByteArray full(64, 'x');
        full[0] = 16;
        // One of the 16 bytes is the length itself, so 15 is the most that fits, whatever larger
        // limit the caller passes.
        QTest::newRow("16 in a 16-byte field") << Reply(full) << 0 << 16 << 99 << QVariant();
        full[0] = 15;
        QTest::newRow("15 in a 16-byte field") << Reply(full) << 0 << 16 << 15 << QVariant(QByteArray(15, 'x'));
        full[0] = 8;
        QTest::newRow("8 in an 8-byte field") << Reply(full) << 0 << 8 << 99 << QVariant();
        // 40 hex digits are 20 bytes: 4 of header and 16 of data. The text cmnet is complete, but
        // the 32-byte field is not.
        QTest::newRow("field past a short reply") << Reply(apn).left(40) << 0 << 32 << 31 << QVariant();
        // 136 digits is the length of a full reply, 2 * (4 + 64), so only the characters
        // themselves are wrong.
        QTest::newRow("not hex") << QString(136, u'Z') << 0 << 32 << 31 << QVariant();
        QTest::newRow("negative offset") << Reply(apn) << -4 << 8 << 7 << QVariant();
    }

    void decodeField()
    {
        QFETCH(QString, reply);
        QFETCH(int, offset);
        QFETCH(int, size);
        QFETCH(int, longest);
        QFETCH(QVariant, text);
        const auto decoded = DecodeField(reply, offset, size, longest);
        QCOMPARE(decoded.has_value(), text.isValid());
        if (decoded)
            QCOMPARE(*decoded, text.toByteArray());
    }

    void splitDelimited_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<char>("delimiter");
        QTest::addColumn<QList<QByteArray>>("items");
        using L = QList<QByteArray>;
        QTest::newRow("four") << QByteArray("1.2.3.4") << '.' << L{"1", "2", "3", "4"};
        QTest::newRow("two in a row") << QByteArray("1..3") << '.' << L{"1", "", "3"};
        QTest::newRow("trailing") << QByteArray("1.2.") << '.' << L{"1", "2", ""};
        // A blank after the last delimiter removes the empty last item that the row above expects.
        QTest::newRow("trailing then blank") << QByteArray("1.2. ") << '.' << L{"1", "2"};
        QTest::newRow("blanks around") << QByteArray(" 1 . 2 ") << '.' << L{"1", "2"};
        QTest::newRow("blank separates") << QByteArray("1 2.3") << '.' << L{"1", "2", "3"};
        QTest::newRow("leading") << QByteArray(".5") << '.' << L{"", "5"};
        QTest::newRow("empty") << QByteArray() << '.' << L{};
        QTest::newRow("comma") << QByteArray("a,b") << ',' << L{"a", "b"};
        QTest::newRow("blank in address") << QByteArray("a b,80") << ',' << L{"a", "b", "80"};
        QTest::newRow("quoted") << QByteArray("\"a,b\",c") << ',' << L{"a,b", "c"};
        QTest::newRow("doubled quote") << QByteArray("\"a\"\"b\",c") << ',' << L{"a\"b", "c"};
        QTest::newRow("empty quotes") << QByteArray("\"\",c") << ',' << L{"", "c"};
        QTest::newRow("unclosed quote takes the rest") << QByteArray("x,\"ab, c") << ',' << L{"x", "ab, c"};
        // The length 6 keeps the bytes after 00h in the input, so it is the splitter that has to
        // stop there.
        QTest::newRow("ends at 00h") << QByteArray("a,b\0,c", 6) << ',' << L{"a", "b"};
        QTest::newRow("GBK bytes stay whole") << *ToGbk(QStringLiteral("北京,80")) << ','
                                              << L{*ToGbk(QStringLiteral("北京")), "80"};
    }

    void splitDelimited()
    {
        QFETCH(QByteArray, text);
        QFETCH(char, delimiter);
        QFETCH(QList<QByteArray>, items);
        QCOMPARE(SplitDelimited(text, delimiter), items);
    }

    void gbkLengthsCountBytes()
    {
        QCOMPARE(GbkLength(QStringLiteral("ab")), 2);
        QCOMPARE(GbkLength(QStringLiteral("中国")), 4);
        QCOMPARE(GbkLength(QString::fromUtf8("\xF0\x9F\x98\x80")), -1); // an emoji has no GBK form
        // One character without a GBK form fails the whole text; the a before it is not returned
        // alone.
        QVERIFY(!ToGbk(QString::fromUtf8("a\xF0\x9F\x98\x80")));
    }
};

QTEST_GUILESS_MAIN(FramesTest)
#include "test_frames.moc"
