#pragma once
// The rule for dialogue lines, run by PCRE2 exactly as written: the reference
// that the tests and the fuzzer hold the reader to. Quadratic on hostile
// lines, so only for small scripts.

#include "conversion/srt.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <string>
#include <string_view>

// The dialogue line in full: type word, layer (or SSA's "Marked=" and a
// number), two times, style and name, three margins, effect, text. "." is
// any byte but a line end; CR, LF and CRLF end lines.
inline constexpr std::string_view kRule =
    R"(Dialogue: (?:Marked=)?\d+?,(\d:\d{2}:\d{2}.\d{2}),(\d:\d{2}:\d{2}.\d{2}),)"
    R"(.*?,\d+,\d+,\d+,.*?,(.*))";

class DialogueRule {
public:
    explicit DialogueRule(bool jit) {
        pcre2_compile_context* compile = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(compile, PCRE2_NEWLINE_ANYCRLF);
        int error = 0;
        PCRE2_SIZE offset = 0;
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kRule.data()), kRule.size(), 0, &error,
                               &offset, compile);
        pcre2_compile_context_free(compile);
        m_jit = jit && m_code && pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE) == 0;
        m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
        // The inputs here are small; the engine's budget must never be what
        // decides a line.
        m_context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(m_context, UINT32_MAX);
        pcre2_set_depth_limit(m_context, UINT32_MAX);
        pcre2_set_heap_limit(m_context, UINT32_MAX);
        m_stack = pcre2_jit_stack_create(32 * 1024, 16 * 1024 * 1024, nullptr);
        pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    ~DialogueRule() {
        pcre2_jit_stack_free(m_stack);
        pcre2_match_context_free(m_context);
        pcre2_match_data_free(m_data);
        pcre2_code_free(m_code);
    }
    DialogueRule(const DialogueRule&) = delete;
    DialogueRule& operator=(const DialogueRule&) = delete;

    bool ready() const { return m_code && m_data && m_context; }
    bool jit() const { return m_jit; }

    // The conversion as written: search, one Line per match, joined by LF.
    // Errors of the engine come back as text, never as a document.
    std::string fromAss(std::string_view script) {
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(script.data());
        std::string out;
        std::int64_t count = 0;
        for (std::size_t start = 0; start <= script.size();) {
            const int rc =
                m_jit ? pcre2_jit_match(m_code, subject, script.size(), start, 0, m_data, m_context)
                      : pcre2_match(m_code, subject, script.size(), start, 0, m_data, m_context);
            if (rc == PCRE2_ERROR_NOMATCH) {
                break;
            }
            if (rc < 0) {
                return "(engine error " + std::to_string(rc) + ")";
            }
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m_data);
            const auto group = [&](int n) {
                return script.substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]);
            };
            SRT::Line line;
            line.iOrder = ++count;
            line.oStart = SRT::Timestamp::FromString(group(1));
            line.oEnd = SRT::Timestamp::FromString(group(2));
            line.sText = std::string(group(3));
            for (std::size_t at = 0; (at = line.sText.find("\\N", at)) != std::string::npos;) {
                line.sText.replace(at, 2, "\n");
                ++at;
            }
            if (count > 1) {
                out += '\n';
            }
            out += line.ToString();
            start = ov[1];
        }
        return out;
    }

private:
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_data = nullptr;
    pcre2_match_context* m_context = nullptr;
    pcre2_jit_stack* m_stack = nullptr;
    bool m_jit = false;
};
