// SubRip time values and cue blocks.

#include "conversion/srt.h"
#include "tests/conversion/bytes.h"

#include <QtTest>

#include <limits>
#include <string_view>

using namespace std::string_view_literals;

namespace {

// The largest and smallest qint64 are used where a parsed field saturates and where rendering must
// keep a full-width value and its sign.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Builds a Timestamp field by field, so rendering can be checked on values that FromString never
// gives, such as negatives.
SRT::Timestamp makeTime(qint64 hours, qint64 minutes, qint64 seconds, qint64 milliseconds) {
    SRT::Timestamp time;
    time.iHours = hours;
    time.iMinutes = minutes;
    time.iSeconds = seconds;
    time.iMilliseconds = milliseconds;
    return time;
}

} // namespace

class TestSrtModel : public QObject {
    Q_OBJECT

private slots:
    void timestampFromString_data();
    void timestampFromString();
    void timestampToString_data();
    void timestampToString();
    void lineToString_data();
    void lineToString();
};

// Each row gives the text to parse, the four fields it must yield and the way ToString renders
// them. Only the last three colon parts count, a full stop multiplies the number after it by 10,
// and a comma does not.
void TestSrtModel::timestampFromString_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QByteArray>("rendered");

    // Script times: hundredths after a full stop, times 10.
    QTest::newRow("hundredths") << bytes("0:00:01.50"sv) << 0ll << 0ll << 1ll << 500ll
                                << bytes("00:00:01,500"sv);
    // "67" after the stop is read as 67 and multiplied by 10, giving 670 milliseconds.
    QTest::newRow("all fields") << bytes("1:23:45.67"sv) << 1ll << 23ll << 45ll << 670ll
                                << bytes("01:23:45,670"sv);
    QTest::newRow("leading zeros")
        << bytes("0:01:02.05"sv) << 0ll << 1ll << 2ll << 50ll << bytes("00:01:02,050"sv);
    // The factor applies however many digits follow: "505" times 10 is 5050, and rendering prints
    // it in full as ",5050".
    QTest::newRow("factor whatever the digits")
        << bytes("0:00:01.505"sv) << 0ll << 0ll << 1ll << 5050ll << bytes("00:00:01,5050"sv);
    // A lone "45" has no colons, so it is the seconds; ".5" gives 5 times 10, which is 50.
    QTest::newRow("one hundredths digit")
        << bytes("45.5"sv) << 0ll << 0ll << 45ll << 50ll << bytes("00:00:45,050"sv);
    // SubRip times: milliseconds after a comma, no factor.
    QTest::newRow("srt reads back")
        << bytes("01:23:45,678"sv) << 1ll << 23ll << 45ll << 678ll << bytes("01:23:45,678"sv);
    // After a comma the digits are taken as they are: "50" stays 50 milliseconds, printed padded
    // as ",050".
    QTest::newRow("comma takes no factor")
        << bytes("0:00:01,50"sv) << 0ll << 0ll << 1ll << 50ll << bytes("00:00:01,050"sv);
    // The comma decides. The part before it, "1.2", gives 1 second with its own fraction dropped,
    // and "3" after it gives 3 milliseconds.
    QTest::newRow("comma before full stop")
        << bytes("1.2,3"sv) << 0ll << 0ll << 1ll << 3ll << bytes("00:00:01,003"sv);
    // "7,8,9" gives 7 seconds and 8 milliseconds, because the second comma ends the leading digit
    // run of "8,9".
    QTest::newRow("only the first comma splits")
        << bytes("7,8,9"sv) << 0ll << 0ll << 7ll << 8ll << bytes("00:00:07,008"sv);
    // Fewer or more parts.
    QTest::newRow("seconds only") << bytes("5"sv) << 0ll << 0ll << 5ll << 0ll
                                  << bytes("00:00:05,000"sv);
    QTest::newRow("minutes and seconds")
        << bytes("1:05"sv) << 0ll << 1ll << 5ll << 0ll << bytes("00:01:05,000"sv);
    // Of four parts the last three are kept: "00", "01" and "50" give 0 hours, 1 minute and 50
    // seconds.
    QTest::newRow("four parts") << bytes("0:00:01:50"sv) << 0ll << 1ll << 50ll << 0ll
                                << bytes("00:01:50,000"sv);
    // "1:2:3:4" confirms that the first part is the one dropped: hours 2, minutes 3, seconds 4.
    QTest::newRow("first of four ignored")
        << bytes("1:2:3:4"sv) << 2ll << 3ll << 4ll << 0ll << bytes("02:03:04,000"sv);
    // Fields are kept as read, with no carrying between them, so 75 minutes stays 75 and does not
    // become 1 hour 15.
    QTest::newRow("no carry") << bytes("0:75:00.00"sv) << 0ll << 75ll << 0ll << 0ll
                              << bytes("00:75:00,000"sv);
    // Parts that are not digit runs: the leading digits count, none is 0.
    QTest::newRow("empty") << QByteArray() << 0ll << 0ll << 0ll << 0ll << bytes("00:00:00,000"sv);
    QTest::newRow("colons only") << bytes("::"sv) << 0ll << 0ll << 0ll << 0ll
                                 << bytes("00:00:00,000"sv);
    QTest::newRow("letters") << bytes("x:y:z.w"sv) << 0ll << 0ll << 0ll << 0ll
                             << bytes("00:00:00,000"sv);
    // Only the leading digit run of each part is read, so "4d" after the stop gives 4, times 10 is
    // 40.
    QTest::newRow("digits then letters")
        << bytes("1a:2b:3c.4d"sv) << 1ll << 2ll << 3ll << 40ll << bytes("01:02:03,040"sv);
    // A minus sign comes before any digit, so each part has an empty digit run and every field
    // reads as 0.
    QTest::newRow("sign is not a digit")
        << bytes("-1:-2:-3.-4"sv) << 0ll << 0ll << 0ll << 0ll << bytes("00:00:00,000"sv);
    // A leading blank likewise leaves no leading digits, so even " 1" reads as 0 hours.
    QTest::newRow("leading blank")
        << bytes(" 1: 2: 3"sv) << 0ll << 0ll << 0ll << 0ll << bytes("00:00:00,000"sv);
    // A stop inside the minutes part does not start a fraction: "1.9" reads as minute 1, and the
    // milliseconds stay 0.
    QTest::newRow("fraction in minutes")
        << bytes("1.9:00"sv) << 0ll << 1ll << 0ll << 0ll << bytes("00:01:00,000"sv);
    // An empty fraction reads as 0 milliseconds.
    QTest::newRow("nothing after the stop")
        << bytes("0:00:01."sv) << 0ll << 0ll << 1ll << 0ll << bytes("00:00:01,000"sv);
    // The NUL ends the digit run of "1" like any other non-digit, so the fields are still 1, 2 and
    // 3.
    QTest::newRow("NUL inside") << bytes("1\0:2:3"sv) << 1ll << 2ll << 3ll << 0ll
                                << bytes("01:02:03,000"sv);
    // Digit runs too long for qint64 stop at its largest value instead of wrapping, and the
    // saturated fraction stays at kMax after the factor.
    QTest::newRow("too many digits saturate")
        << bytes("99999999999999999999:0:0.99999999999999999999"sv) << kMax << 0ll << 0ll << kMax
        << bytes("9223372036854775807:00:00,9223372036854775807"sv);
    // The number "922337203685477581" fits in qint64, but ten times it would pass the largest
    // value, so the product saturates to kMax too.
    QTest::newRow("hundredths saturate on the factor")
        << bytes("0.922337203685477581"sv) << 0ll << 0ll << 0ll << kMax
        << bytes("00:00:00,9223372036854775807"sv);
}

void TestSrtModel::timestampFromString() {
    QFETCH(QByteArray, text);
    QFETCH(qint64, hours);
    QFETCH(qint64, minutes);
    QFETCH(qint64, seconds);
    QFETCH(qint64, milliseconds);
    QFETCH(QByteArray, rendered);

    // The view takes text.size() explicitly, so embedded NULs in a row reach FromString.
    const auto time = SRT::Timestamp::FromString(std::string_view(text.constData(), text.size()));
    QCOMPARE(time.iHours, hours);
    QCOMPARE(time.iMinutes, minutes);
    QCOMPARE(time.iSeconds, seconds);
    QCOMPARE(time.iMilliseconds, milliseconds);
    QCOMPARE(bytes(time.ToString()), rendered);
}

// Hours, minutes and seconds are padded to two digits and milliseconds to three. Wider values are
// printed in full, and negative ones keep their sign.
void TestSrtModel::timestampToString_data() {
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QByteArray>("rendered");

    QTest::newRow("new value") << 0ll << 0ll << 0ll << 0ll << bytes("00:00:00,000"sv);
    QTest::newRow("padded") << 1ll << 2ll << 3ll << 4ll << bytes("01:02:03,004"sv);
    QTest::newRow("wider values in full")
        << 100ll << 5ll << 7ll << 1234ll << bytes("100:05:07,1234"sv);
    QTest::newRow("exact widths") << 10ll << 59ll << 59ll << 999ll << bytes("10:59:59,999"sv);
    // Each field is formatted on its own, so -1 renders as "-01" and -7 as "-007", with the sign
    // before the zero padding.
    QTest::newRow("negative fields keep their sign")
        << -1ll << -12ll << -5ll << -7ll << bytes("-01:-12:-05,-007"sv);
    QTest::newRow("extremes") << kMin << kMax << 0ll << kMin
                              << bytes("-9223372036854775808:9223372036854775807:00,"
                                       "-9223372036854775808"sv);
}

void TestSrtModel::timestampToString() {
    QFETCH(qint64, hours);
    QFETCH(qint64, minutes);
    QFETCH(qint64, seconds);
    QFETCH(qint64, milliseconds);
    QFETCH(QByteArray, rendered);

    QCOMPARE(bytes(makeTime(hours, minutes, seconds, milliseconds).ToString()), rendered);
}

// Columns are the cue number, the start and end in script form, the text, and the expected block.
// The start and end go through FromString, so "0:00:01.50" becomes 00:00:01,500. The block is the
// number, the timing line with " --> ", the text, then one newline.
void TestSrtModel::lineToString_data() {
    QTest::addColumn<qint64>("order");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("block");

    QTest::newRow("two text lines")
        << 12ll << bytes("0:00:01.50"sv) << bytes("0:00:04.00"sv) << bytes("Hello\nworld"sv)
        << bytes("12\n00:00:01,500 --> 00:00:04,000\nHello\nworld\n"sv);
    // With empty text the text line is still ended, so the block closes with two newlines.
    QTest::newRow("empty text") << 1ll << bytes("0:00:01.50"sv) << bytes("0:00:04.00"sv)
                                << QByteArray() << bytes("1\n00:00:01,500 --> 00:00:04,000\n\n"sv);
    // The marker is the reader's business: a line's own text is written as it is.
    QTest::newRow("marker stays") << 3ll << bytes("0:00:00.00"sv) << bytes("0:00:00.00"sv)
                                  << bytes("a\\Nb"sv)
                                  << bytes("3\n00:00:00,000 --> 00:00:00,000\na\\Nb\n"sv);
    // Arbitrary bytes in the text, NUL included, pass through unchanged, and "9:59:59.99" shows a
    // single-digit hour padded to 09.
    QTest::newRow("bytes pass") << 1234567ll << bytes("0:00:00.00"sv) << bytes("9:59:59.99"sv)
                                << bytes("\xff\0\x80\r"sv)
                                << bytes(
                                       "1234567\n00:00:00,000 --> 09:59:59,990\n\xff\0\x80\r\n"sv);
    // The cue number is written as given, sign included, since nothing requires it to be positive.
    QTest::newRow("zero and negative numbers")
        << -3ll << bytes("0:00:00.00"sv) << bytes("0:00:00.00"sv) << bytes("x"sv)
        << bytes("-3\n00:00:00,000 --> 00:00:00,000\nx\n"sv);
    // Start and end are not ordered: an end before the start is written as it stands.
    QTest::newRow("end before start kept")
        << 0ll << bytes("0:00:05.00"sv) << bytes("0:00:01.00"sv) << bytes("x"sv)
        << bytes("0\n00:00:05,000 --> 00:00:01,000\nx\n"sv);
}

void TestSrtModel::lineToString() {
    QFETCH(qint64, order);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, block);

    SRT::Line line;
    line.iOrder = order;
    // toStdString keeps the full byte length, so FromString sees exactly the bytes of the row.
    line.oStart = SRT::Timestamp::FromString(start.toStdString());
    line.oEnd = SRT::Timestamp::FromString(end.toStdString());
    line.sText = text.toStdString();
    QCOMPARE(bytes(line.ToString()), block);
}

QTEST_APPLESS_MAIN(TestSrtModel)
#include "test_srt_model.moc"
