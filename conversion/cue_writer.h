#pragma once
// Internal: how FromAss writes its document. Cue blocks are written through a
// small buffer that stays in the cache and reaches the result in large
// appends, so a cue costs no call into std::string.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace SRT::detail {

class DocumentWriter {
public:
    static constexpr std::size_t kSize = 16 * 1024;

    explicit DocumentWriter(std::string& out) : m_out(out) {}
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    char* begin() { return m_buffer; }

    // A cursor with room for n bytes (n <= kSize): p itself, or the start of
    // the buffer once the bytes before p went to the result.
    char* room(char* p, std::size_t n) {
        if (static_cast<std::size_t>(m_buffer + kSize - p) < n) {
            flush(p);
            return m_buffer;
        }
        return p;
    }

    // Hands the bytes before p to the result.
    void flush(const char* p) { m_out.append(m_buffer, static_cast<std::size_t>(p - m_buffer)); }

private:
    std::string& m_out;
    char m_buffer[kSize];
};

// The cue number as decimal text, counted up in place: no division per cue.
class CueNumber {
public:
    static constexpr std::size_t kRoom = 32;

    bool any() const { return m_length > 0; }

    void next() {
        std::size_t i = m_length;
        while (i > 0 && m_digits[i - 1] == '9') {
            m_digits[--i] = '0';
        }
        if (i > 0) {
            ++m_digits[i - 1];
            return;
        }
        // 9...9 becomes 10...0 (and no number yet becomes 1).
        m_digits[0] = '1';
        if (m_length > 0) {
            m_digits[m_length] = '0';
        }
        ++m_length;
    }

    // Writes the number and its LF to a buffer with room for kRoom bytes.
    char* write(char* p) const {
        std::memcpy(p, m_digits, kRoom);
        p[m_length] = '\n';
        return p + m_length + 1;
    }

private:
    // Up to 19 digits (the largest 64-bit count); the bytes after them are
    // copied too and then overwritten.
    char m_digits[kRoom] = {};
    std::size_t m_length = 0;
};

// Writes the time line of a cue whose times both read "h:mm:ss.cc" (digits,
// colons and a full stop, 10 bytes each), LF included: 30 bytes written to a
// buffer with room for 32. The same text as reading both with
// Timestamp::FromString and writing them: the hours gain a leading zero, the
// hundredths a trailing one.
inline char* writePlainCueTimes(char* p, const char* start, const char* end) {
    static constexpr char kTemplate[32] = "00:00:00,000 --> 00:00:00,000\n";
    std::memcpy(p, kTemplate, sizeof kTemplate);
    std::memcpy(p + 1, start, 7);
    std::memcpy(p + 9, start + 8, 2);
    std::memcpy(p + 18, end, 7);
    std::memcpy(p + 26, end + 8, 2);
    return p + 30;
}

// Copies the cue text that starts at text to the writer at p: the rest of its
// line, up to the first CR or LF, with every "\N" written as LF. Returns the
// line end (script's end when the line has none); p is advanced.
const char* copyCueText(DocumentWriter& writer, char*& p, const char* text, const char* end);

// The first CR or LF at or after from, or the script's size.
std::size_t findLineEnd(std::string_view script, std::size_t from);

// The most bytes the document of a script of scriptSize bytes can take, so
// that one reservation holds it whole.
std::size_t documentBound(std::size_t scriptSize);

} // namespace SRT::detail
