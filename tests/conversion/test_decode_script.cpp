// The reading step: UTF-16 scripts become UTF-8, every other script stays bytes.

#include "conversion/srt.h"
#include "tests/conversion/bytes.h"

#include <QtTest>

#include <string_view>

using namespace std::string_view_literals;

class TestDecodeScript : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
};

void TestDecodeScript::decode_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");

    // Not UTF-16: the same bytes.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("one byte FF") << bytes("\xff"sv) << bytes("\xff"sv);
    QTest::newRow("ascii") << bytes("Dialogue"sv) << bytes("Dialogue"sv);
    QTest::newRow("utf-8 BOM kept") << bytes("\xef\xbb\xbfx"sv) << bytes("\xef\xbb\xbfx"sv);
    QTest::newRow("invalid bytes and NUL")
        << bytes("\xfe\x00\xff\xfe"sv) << bytes("\xfe\x00\xff\xfe"sv);
    QTest::newRow("mark later in the file")
        << bytes("a\xff\xfe\x41\x00"sv) << bytes("a\xff\xfe\x41\x00"sv);

    // UTF-16 little-endian.
    QTest::newRow("LE mark only") << bytes("\xff\xfe"sv) << QByteArray();
    QTest::newRow("LE ascii, CRLF") << bytes("\xff\xfe"
                                             "A\0\r\0\n\0"sv)
                                    << bytes("A\r\n"sv);
    QTest::newRow("LE NUL unit") << bytes("\xff\xfe\0\0"sv) << bytes("\0"sv);
    QTest::newRow("LE two and three bytes")
        << bytes("\xff\xfe\xe9\x00\xe5\x65"sv) << bytes("\xc3\xa9\xe6\x97\xa5"sv);
    QTest::newRow("LE pair") << bytes("\xff\xfe\x3d\xd8\x00\xde"sv) << bytes("\xf0\x9f\x98\x80"sv);
    QTest::newRow("LE highest pair")
        << bytes("\xff\xfe\xff\xdb\xff\xdf"sv) << bytes("\xf4\x8f\xbf\xbf"sv);
    QTest::newRow("LE lone high then ascii") << bytes("\xff\xfe\x3d\xd8"
                                                      "A\0"sv)
                                             << bytes("\xef\xbf\xbd"
                                                      "A"sv);
    QTest::newRow("LE lone high at the end") << bytes("\xff\xfe"
                                                      "A\0\x3d\xd8"sv)
                                             << bytes("A\xef\xbf\xbd"sv);
    QTest::newRow("LE lone low") << bytes("\xff\xfe\x00\xde"
                                          "A\0"sv)
                                 << bytes("\xef\xbf\xbd"
                                          "A"sv);
    QTest::newRow("LE two highs then low")
        << bytes("\xff\xfe\x3d\xd8\x3d\xd8\x00\xde"sv) << bytes("\xef\xbf\xbd\xf0\x9f\x98\x80"sv);
    QTest::newRow("LE odd last byte dropped") << bytes("\xff\xfe"
                                                       "A\0B"sv)
                                              << bytes("A"sv);
    QTest::newRow("LE high then odd byte")
        << bytes("\xff\xfe\x3d\xd8\x00"sv) << bytes("\xef\xbf\xbd"sv);
    QTest::newRow("LE second mark kept") << bytes("\xff\xfe\xff\xfe"sv) << bytes("\xef\xbb\xbf"sv);
    QTest::newRow("LE U+FFFF") << bytes("\xff\xfe\xff\xff"sv) << bytes("\xef\xbf\xbf"sv);

    // UTF-16 big-endian.
    QTest::newRow("BE mark only") << bytes("\xfe\xff"sv) << QByteArray();
    QTest::newRow("BE ascii") << bytes("\xfe\xff\0A\0\r"sv) << bytes("A\r"sv);
    QTest::newRow("BE two and three bytes")
        << bytes("\xfe\xff\x00\xe9\x65\xe5"sv) << bytes("\xc3\xa9\xe6\x97\xa5"sv);
    QTest::newRow("BE pair") << bytes("\xfe\xff\xd8\x3d\xde\x00"sv) << bytes("\xf0\x9f\x98\x80"sv);
    QTest::newRow("BE lone low") << bytes("\xfe\xff\xde\x00\0A"sv)
                                 << bytes("\xef\xbf\xbd"
                                          "A"sv);
    QTest::newRow("BE odd last byte dropped") << bytes("\xfe\xff\0A\0"sv) << bytes("A"sv);
}

void TestDecodeScript::decode() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(SRT::DecodeScript(file.toStdString())), text);
}

QTEST_APPLESS_MAIN(TestDecodeScript)
#include "test_decode_script.moc"
