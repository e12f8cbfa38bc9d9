// The reading step: UTF-16 scripts become UTF-8, every other script stays bytes.

#include "conversion/srt.h"
#include "tests/conversion/bytes.h"

#include <QtTest>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

using namespace std::string_view_literals;

// This test program counts the bytes it holds on the heap through new, so that
// a test can see which buffers are alive at a given moment. Every form of new
// and delete that allocates without extra alignment is replaced, so that no
// block is freed by a form that did not allocate it.
namespace {

std::atomic<std::size_t> heapBytes{0};

// Each block starts with its size; the caller gets the bytes after it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    auto* const block = static_cast<char*>(std::malloc(kHeader + size));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    heapBytes += size;
    return block + kHeader;
}

// The size of a block that new returned.
std::size_t blockSize(const void* p) {
    std::size_t size = 0;
    std::memcpy(&size, static_cast<const char*>(p) - kHeader, sizeof size);
    return size;
}

void release(void* p) {
    if (!p)
        return;
    heapBytes -= blockSize(p);
    std::free(static_cast<char*>(p) - kHeader);
}

} // namespace

void* operator new(std::size_t size) {
    if (void* const block = allocate(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}

class TestDecodeScript : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void rawBytesGoFirst_data();
    void rawBytesGoFirst();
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

void TestDecodeScript::rawBytesGoFirst_data() {
    QTest::addColumn<QByteArray>("file");

    const QByteArray units = bytes("D\0i\0a\0\xe9\0"sv).repeated(1 << 18);
    QTest::newRow("UTF-16 LE") << bytes("\xff\xfe"sv) + units;
    QTest::newRow("UTF-16 BE") << bytes("\xfe\xff"sv) + units;
    QTest::newRow("UTF-8") << QByteArray("Dialogue: ").repeated(1 << 17);
}

// The app converts with FromAss(DecodeScript(std::move(bytes))), and the
// argument of DecodeScript lives to the end of that expression. Within it,
// where FromAss would run, the heap must hold what it held before less the
// raw bytes, plus the decoded text: no second copy of the script.
void TestDecodeScript::rawBytesGoFirst() {
    QFETCH(QByteArray, file);
    std::string raw = file.toStdString();
    const std::size_t rawBytes = blockSize(raw.data());
    const std::size_t before = heapBytes;
    std::size_t extra = 0;
    const auto fromAss = [&](const std::string& text) {
        extra = heapBytes - (before - rawBytes) - blockSize(text.data());
        return text.size();
    };
    QVERIFY(fromAss(SRT::DecodeScript(std::move(raw))) > 0);
    QCOMPARE(extra, std::size_t(0));
}

QTEST_APPLESS_MAIN(TestDecodeScript)
#include "test_decode_script.moc"
