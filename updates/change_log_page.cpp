#include "updates/change_log_page.h"

#include <QChar>
#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace ChangeLogPage {
namespace {

// libxml2 (2.9) checks each attribute of a tag against all earlier ones, and each end tag that
// matches no open element against the whole stack of open elements: both quadratic. So a tag
// keeps its first kMaxAttributes attributes, and the parser never holds more than
// kMaxParserDepth open elements: it is stopped there and a fresh one goes on from that point.
constexpr int kMaxAttributes = 64;
constexpr int kMaxParserDepth = 256;
// Longer link targets and anchor names are dropped; the link text stays.
constexpr std::size_t kLongestHref = 2048;
constexpr std::size_t kLongestAnchorName = 256;
// A page with more markup errors than this ends there.
constexpr int kMaxParserErrors = 50'000;
// Elements nest one level less deep: the last is kept for the anchors of ids, so that a link to
// any part of the page finds it.
constexpr std::size_t kDeepest = kMaxDepth - 1;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isNameStart(char c) {
    return isAsciiLetter(c) || c == '_' || c == ':' || c == '.';
}
bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}
bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
    if (s.size() - at < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        char c = s[at + k];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != word[k])
            return false;
    }
    return true;
}

// The page with every start tag cut to kMaxAttributes attributes. Tags, comments, declarations
// and script text are found as libxml2 2.9's HTML parser finds them, so that no part the parser
// reads as a tag escapes the cut.
class AttributeCap {
public:
    explicit AttributeCap(std::string_view page) : mIn(page) { mOut.reserve(page.size()); }

    std::string run() {
        while (mAt < mIn.size()) {
            const std::size_t lt = mIn.find('<', mAt);
            if (lt == std::string_view::npos) {
                copyTo(mIn.size());
                break;
            }
            copyTo(lt);
            if (mIn.compare(mAt, 4, "<!--") == 0)
                copyTo(commentEnd(mAt + 4));
            else if (startsWithNoCase(mIn, mAt, "<!DOCTYPE"))
                copyTo(doctypeEnd(mAt + 9));
            else if (mIn.compare(mAt, 2, "</") == 0)
                copyTo(mAt + 2 < mIn.size() && isNameStart(mIn[mAt + 2]) ? pastNext('>', mAt + 2)
                                                                         : mAt + 2);
            else if (mIn.compare(mAt, 2, "<?") == 0)
                copyTo(mAt + 2 < mIn.size() && isNameStart(mIn[mAt + 2]) ? pastNext('>', mAt + 2)
                                                                         : mAt + 2);
            else if (mAt + 1 < mIn.size() && isAsciiLetter(mIn[mAt + 1]))
                startTag();
            else
                copyTo(mAt + 1);
        }
        return std::move(mOut);
    }

private:
    void copyTo(std::size_t end) {
        mOut.append(mIn.substr(mAt, end - mAt));
        mAt = end;
    }
    std::size_t pastNext(char c, std::size_t from) const {
        const std::size_t at = mIn.find(c, from);
        return at == std::string_view::npos ? mIn.size() : at + 1;
    }
    std::size_t skipBlanks(std::size_t at) const {
        while (at < mIn.size() && isBlank(mIn[at]))
            ++at;
        return at;
    }
    // Either ending may be missing: each is looked for again only once passed, or a page of
    // many comments would be read once per comment.
    std::size_t commentEnd(std::size_t from) {
        if (mDashes < from)
            mDashes = mIn.find("-->", from);
        if (mBang < from)
            mBang = mIn.find("--!>", from);
        if (mDashes == std::string_view::npos && mBang == std::string_view::npos)
            return mIn.size();
        return mDashes < mBang ? mDashes + 3 : mBang + 4;
    }
    std::size_t literalEnd(std::size_t at) const {
        if (at < mIn.size() && (mIn[at] == '"' || mIn[at] == '\''))
            return pastNext(mIn[at], at + 1);
        return at;
    }
    std::size_t doctypeEnd(std::size_t at) const {
        at = skipBlanks(at);
        while (at < mIn.size() && !isBlank(mIn[at]) && mIn[at] != '>' && mIn[at] != '"' &&
               mIn[at] != '\'')
            ++at;
        at = skipBlanks(at);
        if (startsWithNoCase(mIn, at, "SYSTEM")) {
            at = literalEnd(skipBlanks(at + 6));
        } else if (startsWithNoCase(mIn, at, "PUBLIC")) {
            at = literalEnd(skipBlanks(at + 6));
            at = literalEnd(skipBlanks(at));
        }
        return pastNext('>', at);
    }
    bool atTagEnd(std::size_t at) const {
        return at >= mIn.size() || mIn[at] == '>' ||
               (mIn[at] == '/' && at + 1 < mIn.size() && mIn[at + 1] == '>');
    }
    // A name as the parser reads it: at most 100 characters; the rest starts another name.
    std::size_t nameEnd(std::size_t at) const {
        const std::size_t limit = std::min(mIn.size(), at + 100);
        while (at < limit && isNameChar(mIn[at]))
            ++at;
        return at;
    }

    void startTag() {
        const std::size_t nameStart = mAt + 1;
        std::size_t at = nameEnd(nameStart);
        std::string name(mIn.substr(nameStart, at - nameStart));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        copyTo(at);
        int attributes = 0;
        while (true) {
            at = skipBlanks(at);
            if (atTagEnd(at))
                break;
            if (isNameStart(mIn[at])) {
                at = skipBlanks(nameEnd(at));
                if (at < mIn.size() && mIn[at] == '=') {
                    at = skipBlanks(at + 1);
                    if (at < mIn.size() && (mIn[at] == '"' || mIn[at] == '\'')) {
                        at = literalEnd(at);
                    } else {
                        while (at < mIn.size() && !isBlank(mIn[at]) && mIn[at] != '>')
                            ++at;
                    }
                }
                ++attributes;
            } else {
                while (!atTagEnd(at) && !isBlank(mIn[at]))
                    ++at;
            }
            if (attributes <= kMaxAttributes)
                copyTo(at);
            else
                mAt = at;
        }
        if (at >= mIn.size())
            return;
        if (mIn[at] == '>') {
            copyTo(at + 1);
            // Script and style text runs to the next "</" and a letter.
            if (name == "script" || name == "style") {
                std::size_t end = mAt;
                while ((end = mIn.find("</", end)) != std::string_view::npos &&
                       !(end + 2 < mIn.size() && isAsciiLetter(mIn[end + 2])))
                    end += 2;
                copyTo(end == std::string_view::npos ? mIn.size() : end);
            }
        } else {
            copyTo(at + 2);
        }
    }

    std::string_view mIn;
    std::string mOut;
    std::size_t mAt = 0;
    std::size_t mDashes = 0; // the next "-->" at or after the last search, or npos
    std::size_t mBang = 0;   // the same for "--!>"
};

enum class Kind : unsigned char {
    Transparent, // not shown; its content is
    Dropped,     // not shown, nor its content
    Block,
    Inline,
    Anchor,
    Table,
    Row,
    Cell,
    LineBreak,
    Rule,
    BreakOpportunity,
};

struct Element {
    const char* name;
    Kind kind;
    const char* shownAs; // the tag written, when it differs from the name
};

// Everything else is Transparent.
constexpr Element kElements[] = {
    {"a", Kind::Anchor, nullptr},
    {"address", Kind::Block, "div"},
    {"applet", Kind::Dropped, nullptr},
    {"area", Kind::Dropped, nullptr},
    {"article", Kind::Block, "div"},
    {"aside", Kind::Block, "div"},
    {"audio", Kind::Dropped, nullptr},
    {"b", Kind::Inline, nullptr},
    {"base", Kind::Dropped, nullptr},
    {"big", Kind::Inline, nullptr},
    {"blockquote", Kind::Block, nullptr},
    {"br", Kind::LineBreak, nullptr},
    {"canvas", Kind::Dropped, nullptr},
    {"center", Kind::Block, "div"},
    {"cite", Kind::Inline, nullptr},
    {"code", Kind::Inline, nullptr},
    {"col", Kind::Dropped, nullptr},
    {"dd", Kind::Block, nullptr},
    {"del", Kind::Inline, "s"},
    {"details", Kind::Block, "div"},
    {"dfn", Kind::Inline, nullptr},
    {"div", Kind::Block, nullptr},
    {"dl", Kind::Block, nullptr},
    {"dt", Kind::Block, nullptr},
    {"em", Kind::Inline, nullptr},
    {"embed", Kind::Dropped, nullptr},
    {"fieldset", Kind::Block, "div"},
    {"figcaption", Kind::Block, "div"},
    {"figure", Kind::Block, "div"},
    {"footer", Kind::Block, "div"},
    {"form", Kind::Block, "div"},
    {"frameset", Kind::Dropped, nullptr},
    {"h1", Kind::Block, nullptr},
    {"h2", Kind::Block, nullptr},
    {"h3", Kind::Block, nullptr},
    {"h4", Kind::Block, nullptr},
    {"h5", Kind::Block, nullptr},
    {"h6", Kind::Block, nullptr},
    {"head", Kind::Dropped, nullptr},
    {"header", Kind::Block, "div"},
    {"hr", Kind::Rule, nullptr},
    {"i", Kind::Inline, nullptr},
    {"iframe", Kind::Dropped, nullptr},
    {"img", Kind::Dropped, nullptr},
    {"input", Kind::Dropped, nullptr},
    {"ins", Kind::Inline, "u"},
    {"kbd", Kind::Inline, nullptr},
    {"li", Kind::Block, nullptr},
    {"link", Kind::Dropped, nullptr},
    {"main", Kind::Block, "div"},
    {"math", Kind::Dropped, nullptr},
    {"meta", Kind::Dropped, nullptr},
    {"nav", Kind::Block, "div"},
    {"noframes", Kind::Dropped, nullptr},
    {"noscript", Kind::Dropped, nullptr},
    {"object", Kind::Dropped, nullptr},
    {"ol", Kind::Block, nullptr},
    {"p", Kind::Block, nullptr},
    {"param", Kind::Dropped, nullptr},
    {"picture", Kind::Dropped, nullptr},
    {"pre", Kind::Block, nullptr},
    {"s", Kind::Inline, nullptr},
    {"samp", Kind::Inline, nullptr},
    {"script", Kind::Dropped, nullptr},
    {"section", Kind::Block, "div"},
    {"select", Kind::Dropped, nullptr},
    {"small", Kind::Inline, nullptr},
    {"source", Kind::Dropped, nullptr},
    {"strike", Kind::Inline, "s"},
    {"strong", Kind::Inline, nullptr},
    {"style", Kind::Dropped, nullptr},
    {"sub", Kind::Inline, nullptr},
    {"summary", Kind::Block, "div"},
    {"sup", Kind::Inline, nullptr},
    {"svg", Kind::Dropped, nullptr},
    {"table", Kind::Table, nullptr},
    {"td", Kind::Cell, nullptr},
    {"template", Kind::Dropped, nullptr},
    {"textarea", Kind::Dropped, nullptr},
    {"th", Kind::Cell, nullptr},
    {"title", Kind::Dropped, nullptr},
    {"tr", Kind::Row, nullptr},
    {"track", Kind::Dropped, nullptr},
    {"tt", Kind::Inline, nullptr},
    {"u", Kind::Inline, nullptr},
    {"ul", Kind::Block, nullptr},
    {"var", Kind::Inline, nullptr},
    {"video", Kind::Dropped, nullptr},
    {"wbr", Kind::BreakOpportunity, nullptr},
};

const Element* lookUp(const char* name) {
    const auto* end = std::end(kElements);
    const auto* it =
        std::lower_bound(std::begin(kElements), end, name, [](const Element& e, const char* n) {
            return std::strcmp(e.name, n) < 0;
        });
    return it != end && std::strcmp(it->name, name) == 0 ? it : nullptr;
}

const char* attribute(const xmlChar** attributes, const char* name) {
    if (attributes == nullptr)
        return nullptr;
    for (int k = 0; attributes[k] != nullptr; k += 2)
        if (std::strcmp(reinterpret_cast<const char*>(attributes[k]), name) == 0)
            return attributes[k + 1] ? reinterpret_cast<const char*>(attributes[k + 1]) : "";
    return nullptr;
}

bool isMark(std::string_view utf8) {
    const auto byte = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(utf8[k])); };
    char32_t c = 0;
    switch (utf8.size()) {
    case 2:
        c = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        break;
    case 3:
        c = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        break;
    case 4:
        c = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
            (byte(3) & 0x3F);
        break;
    default:
        return false;
    }
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

// Builds the shown page from the parser's events. Every element the parser opens is pushed
// on mOpen and popped by its end; only those shown also sit on mShown, which never grows
// beyond kMaxDepth.
class Builder {
public:
    Builder() { mOut.reserve(64 * 1024); }

    // A new parser goes on from here; ends of elements the previous one opened never come.
    // inside: whether it starts in an element of its own, which is not counted.
    void startParser(xmlParserCtxtPtr parser, bool inside) {
        mParser = parser;
        mParserBase = mOpen.size();
        mRestartAt = std::string::npos;
        mUncounted = inside ? 1 : 0;
    }
    bool capped() const { return mCapped; }
    // Where a fresh parser must go on, in the parser's input; npos when it need not.
    std::size_t restartAt() const { return mRestartAt; }
    bool stopped() const { return mCapped || mRestartAt != std::string::npos; }
    void stopForErrors() {
        if (!stopped())
            cap();
    }

    void startElement(const char* name, const xmlChar** attributes) {
        if (stopped())
            return;
        // Elements inside tables count double per level, as characters do.
        if (mUncounted > 0)
            --mUncounted;
        else
            mElements += (1 << mTables);
        if (mElements > kMaxElements || mOut.size() > std::size_t(kMaxOutputBytes)) {
            cap();
            return;
        }
        openElement(name, attributes);
        // The parser is stopped before it holds too many open elements; not in script or style,
        // whose text a fresh parser would read as markup.
        if (!stopped() && mParser->nameNr > kMaxParserDepth && std::strcmp(name, "script") != 0 &&
            std::strcmp(name, "style") != 0) {
            mRestartAt =
                mParser->input->consumed + std::size_t(mParser->input->cur - mParser->input->base);
            xmlStopParser(mParser);
        }
    }

    void openElement(const char* name, const xmlChar** attributes) {
        const Element* element = lookUp(name);
        const Kind kind = element ? element->kind : Kind::Transparent;
        // Static names: the parser's own die with it.
        const char* tag = !element ? "" : element->shownAs ? element->shownAs : element->name;
        Open open{kind, false};
        if (mDropped > 0 || kind == Kind::Dropped) {
            open.kind = Kind::Dropped;
            ++mDropped;
            mOpen.push_back(open);
            return;
        }
        switch (kind) {
        case Kind::Table:
            if (inTableGap() && !openImplicitCell())
                return;
            if (mTables < kMaxTableDepth && depth() + 3 <= kDeepest) {
                mOut += "<table";
                if (const char* border = attribute(attributes, "border");
                    border && border[0] >= '0' && border[0] <= '9' && border[1] == 0)
                    mOut += std::string(" border=\"") + std::min(border[0], '4') + "\"";
                mOut += '>';
                ++mTables;
                show(open, Kind::Table, "table");
            } else if (!block(open, "div")) {
                return;
            }
            break;
        case Kind::Row:
            if (!mShown.empty() && mShown.back().kind == Kind::Table) {
                closeImplicit(mShown.back());
                mOut += "<tr>";
                show(open, Kind::Row, "tr");
            } else if (!block(open, "div")) {
                return;
            }
            break;
        case Kind::Cell:
            if (!mShown.empty() && mShown.back().kind == Kind::Table) {
                if (!roomForCell())
                    return;
                Shown& table = mShown.back();
                if (table.implicitCell) {
                    mOut += "</td>";
                    table.implicitCell = false;
                    --mImplicit;
                }
                if (!table.implicitRow) {
                    mOut += "<tr>";
                    table.implicitRow = true;
                    ++mImplicit;
                    table.cells = 0;
                }
                startCell(table, open, tag);
            } else if (!mShown.empty() && mShown.back().kind == Kind::Row) {
                if (!roomForCell())
                    return;
                Shown& row = mShown.back();
                if (row.implicitCell) {
                    mOut += "</td>";
                    row.implicitCell = false;
                    --mImplicit;
                }
                startCell(row, open, tag);
            } else if (!block(open, "div")) {
                return;
            }
            break;
        case Kind::Block:
            if (std::strcmp(tag, "li") == 0)
                tag = listItem();
            if (!block(open, tag))
                return;
            break;
        case Kind::Inline:
        case Kind::Anchor:
            if (inTableGap() && !openImplicitCell())
                return;
            if (depth() < kDeepest) {
                mOut += '<';
                mOut += tag;
                if (kind == Kind::Anchor) {
                    const char* href = attribute(attributes, "href");
                    if (href && std::strlen(href) <= kLongestHref) {
                        mOut += " href=\"";
                        appendEscaped(mOut, href);
                        mOut += '"';
                    }
                    const char* name = attribute(attributes, "name");
                    if (!name || !name[0])
                        name = attribute(attributes, "id");
                    if (name && name[0] && std::strlen(name) <= kLongestAnchorName) {
                        mOut += " name=\"";
                        appendEscaped(mOut, name);
                        mOut += '"';
                    }
                }
                mOut += '>';
                show(open, kind, tag);
                if (kind == Kind::Anchor)
                    ++mAnchors;
            }
            break;
        case Kind::LineBreak:
            if (!inTableGap())
                lineBreak();
            break;
        case Kind::Rule:
            if (!inTableGap()) {
                mOut += "<hr>";
                mRun = 0;
                mTextSinceBreak = false;
                mBreakWanted = false;
            }
            break;
        case Kind::BreakOpportunity:
            if (mRun > 0 && !inTableGap()) {
                mOut += "\u200B";
                mRun = 0;
            }
            break;
        case Kind::Transparent:
        case Kind::Dropped:
            break;
        }
        mOpen.push_back(open);
        if (kind != Kind::Anchor)
            anchorName(attribute(attributes, "id"));
    }

    void endElement() {
        if (stopped() || mOpen.size() <= mParserBase)
            return;
        const Open open = mOpen.back();
        mOpen.pop_back();
        if (open.kind == Kind::Dropped) {
            --mDropped;
        } else if (open.shown) {
            closeShown();
        } else if (open.kind == Kind::Block) {
            mBreakWanted = true;
        }
    }

    void text(const char* bytes, int size) {
        if (stopped() || mDropped > 0)
            return;
        const std::string_view text(bytes, std::size_t(std::max(size, 0)));
        if (inTableGap()) {
            if (std::all_of(text.begin(), text.end(), isBlank) || !openImplicitCell())
                return;
        }
        std::size_t at = 0;
        while (at < text.size()) {
            const unsigned char lead = static_cast<unsigned char>(text[at]);
            std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            length = std::min(length, text.size() - at);
            const std::string_view character = text.substr(at, length);
            at += length;
            const bool blank = length == 1 && (isBlank(character[0]) || character[0] == '\f');
            if (!blank && mBreakWanted) {
                if (mTextSinceBreak)
                    lineBreak();
                mBreakWanted = false;
            }
            if (mText >= kMaxTextCharacters || mOut.size() >= std::size_t(kMaxOutputBytes)) {
                cap();
                return;
            }
            // Qt lays out a table's cells several times over: inside tables each character
            // counts double per level.
            mText += (1 << mTables);
            if (blank) {
                // A line of preformatted text costs Qt as much as a paragraph: each counts
                // as an element.
                if (mPre > 0 && (character[0] == '\n' || character[0] == '\r') &&
                    (mElements += (1 << mTables)) > kMaxElements) {
                    cap();
                    return;
                }
                mRun = 0;
                mOut += character[0] == '\f' ? ' ' : character[0];
                continue;
            }
            // Combining marks are kept to kMostMarks on one base. A break before a mark is a
            // space, its new base: Qt lays out marks that follow a U+200B very slowly.
            const bool mark = isMark(character);
            mMarks = mark ? mMarks + 1 : 0;
            if (mRun >= kLongestUnbrokenRun || mMarks > kMostMarks) {
                mOut += mark ? " " : "\u200B";
                mRun = 0;
                mMarks = mark ? 1 : 0;
            }
            ++mRun;
            mTextSinceBreak = true;
            if (length == 1)
                appendEscaped(mOut, character);
            else
                mOut += character;
        }
    }

    // The rebuilt page: whatever is still open closed, and the closing line when cut.
    std::string finish() {
        while (!mShown.empty())
            closeShown();
        if (mCapped) {
            mOut += "<p><i>";
            mOut += kLeftOutLine;
            mOut += "</i></p>";
        }
        return std::move(mOut);
    }

private:
    struct Open {
        Kind kind;
        bool shown;
    };
    struct Shown {
        Kind kind;
        const char* tag;
        bool implicitRow = false;  // a table's row opened for stray cells or content
        bool implicitCell = false; // a table's or row's cell opened for stray content
        int cells = 0;             // cells in the (implicit) row; items of a list
    };

    void cap() {
        mCapped = true;
        xmlStopParser(mParser);
    }

    void show(Open& open, Kind kind, const char* tag) {
        open.shown = true;
        mShown.push_back(Shown{kind, tag});
        if (std::strcmp(tag, "pre") == 0)
            ++mPre;
    }

    // False when the page is capped here.
    bool block(Open& open, const char* tag) {
        open.kind = Kind::Block;
        if (inTableGap() && !openImplicitCell())
            return false;
        if (depth() >= kDeepest) {
            mBreakWanted = true;
            return true;
        }
        mOut += '<';
        mOut += tag;
        // Long lines of preformatted text wrap, so that they stay breakable.
        if (std::strcmp(tag, "pre") == 0)
            mOut += " style=\"white-space: pre-wrap\"";
        mOut += '>';
        show(open, Kind::Block, tag);
        mRun = 0;
        mTextSinceBreak = false;
        mBreakWanted = false;
        return true;
    }

    void startCell(Shown& row, Open& open, const char* tag) {
        if (row.cells >= kMaxColumns) {
            mOut += "</tr><tr>";
            row.cells = 0;
        }
        ++row.cells;
        mOut += '<';
        mOut += tag;
        mOut += '>';
        show(open, Kind::Cell, tag);
        mRun = 0;
        mTextSinceBreak = false;
        mBreakWanted = false;
    }

    // Inside a shown table or row but in none of its cells.
    bool inTableGap() const {
        if (mShown.empty())
            return false;
        const Shown& top = mShown.back();
        return (top.kind == Kind::Table || top.kind == Kind::Row) && !top.implicitCell;
    }

    // Qt numbers a list's items in time quadratic in their number: a list that is full goes on
    // as a new list, or, when it is not the innermost element, its items become paragraphs.
    const char* listItem() {
        for (auto it = mShown.rbegin(); it != mShown.rend(); ++it) {
            if (std::strcmp(it->tag, "ul") != 0 && std::strcmp(it->tag, "ol") != 0)
                continue;
            if (it->cells < kMaxListItems) {
                ++it->cells;
                return "li";
            }
            if (it != mShown.rbegin())
                return "div";
            mOut += "</";
            mOut += it->tag;
            mOut += "><";
            mOut += it->tag;
            mOut += '>';
            it->cells = 1;
            return "li";
        }
        // Qt gathers items outside any list into lists of their own.
        return ++mLooseItems <= kMaxListItems ? "li" : "div";
    }

    // Qt lays out table cells slowly: past the cap the page ends.
    bool roomForCell() {
        if (mCells >= kMaxCells) {
            cap();
            return false;
        }
        ++mCells;
        return true;
    }

    bool openImplicitCell() {
        if (!roomForCell())
            return false;
        Shown& top = mShown.back();
        if (top.kind == Kind::Table && !top.implicitRow) {
            mOut += "<tr>";
            top.implicitRow = true;
            ++mImplicit;
            top.cells = 0;
        }
        if (top.cells >= kMaxColumns) {
            mOut += "</tr><tr>";
            top.cells = 0;
        }
        ++top.cells;
        mOut += "<td>";
        top.implicitCell = true;
        ++mImplicit;
        return true;
    }

    void closeImplicit(Shown& shown) {
        if (shown.implicitCell) {
            mOut += "</td>";
            --mImplicit;
        }
        if (shown.implicitRow) {
            mOut += "</tr>";
            --mImplicit;
        }
        shown.implicitCell = shown.implicitRow = false;
    }

    // Elements open in the page written: those shown and the implicit rows and cells. A
    // table is opened only with room for its row and cell.
    std::size_t depth() const { return mShown.size() + std::size_t(mImplicit); }

    void closeShown() {
        Shown& shown = mShown.back();
        closeImplicit(shown);
        mOut += "</";
        mOut += shown.tag;
        mOut += '>';
        if (shown.kind == Kind::Table)
            --mTables;
        if (shown.kind == Kind::Anchor)
            --mAnchors;
        if (std::strcmp(shown.tag, "pre") == 0)
            --mPre;
        if (shown.kind != Kind::Inline && shown.kind != Kind::Anchor) {
            mRun = 0;
            mTextSinceBreak = false;
            mBreakWanted = false;
        }
        mShown.pop_back();
    }

    void lineBreak() {
        mOut += "<br>";
        mRun = 0;
        mTextSinceBreak = false;
        mBreakWanted = false;
    }

    // Any element's id is a link target too; Qt knows only named anchors, and an anchor
    // inside a link would end the link.
    void anchorName(const char* id) {
        if (!id || !id[0] || std::strlen(id) > kLongestAnchorName || mAnchors > 0 || inTableGap() ||
            depth() >= std::size_t(kMaxDepth))
            return;
        mOut += "<a name=\"";
        appendEscaped(mOut, id);
        mOut += "\"></a>";
    }

    xmlParserCtxtPtr mParser = nullptr;
    std::size_t mParserBase = 0;
    std::size_t mRestartAt = std::string::npos;
    std::vector<Open> mOpen;
    std::vector<Shown> mShown;
    std::string mOut;
    int mElements = 0;
    int mUncounted = 0;
    int mText = 0;
    int mDropped = 0;
    int mTables = 0;
    int mCells = 0;
    int mLooseItems = 0; // list items outside any list
    int mImplicit = 0;   // implicit rows and cells open
    int mMarks = 0;      // combining marks since the last other character
    int mAnchors = 0;
    int mPre = 0; // preformatted elements open
    int mRun = 0;
    bool mTextSinceBreak = false;
    bool mBreakWanted = false;
    bool mCapped = false;
};

// libxml2 calls these from C: no exception may leave them. Memory is the only thing that can
// fail; the failure is kept and raised again once the parser has returned.
struct Session {
    Builder builder;
    bool outOfMemory = false;
    int errors = 0;
};

template <typename Fn> void safely(void* data, Fn&& fn) {
    auto* session = static_cast<Session*>(data);
    if (session->outOfMemory)
        return;
    try {
        fn(session->builder);
    } catch (const std::bad_alloc&) {
        session->outOfMemory = true;
    }
}

void onStart(void* data, const xmlChar* name, const xmlChar** attributes) {
    safely(data,
           [&](Builder& b) { b.startElement(reinterpret_cast<const char*>(name), attributes); });
}
void onEnd(void* data, const xmlChar*) {
    safely(data, [&](Builder& b) { b.endElement(); });
}
void onText(void* data, const xmlChar* text, int size) {
    safely(data, [&](Builder& b) { b.text(reinterpret_cast<const char*>(text), size); });
}
// Errors are not shown, only counted: libxml2 2.9 spends about half a microsecond on each, and a
// page of little but errors can hold millions.
void onError(void* data, const char*, ...) {
    auto* session = static_cast<Session*>(data);
    if (++session->errors > kMaxParserErrors)
        session->builder.stopForErrors();
}

std::string rebuildUtf8(std::string page) {
    xmlInitParser();
    Session session;
    htmlSAXHandler handler{};
    handler.startElement = onStart;
    handler.endElement = onEnd;
    handler.characters = onText;
    handler.cdataBlock = onText;
    handler.ignorableWhitespace = onText;
    handler.warning = onError;
    handler.error = onError;
    handler.fatalError = onError;
    // No network, no implied html and body elements, and no charset switch: the text is UTF-8.
    const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        HTML_PARSE_NOIMPLIED | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NODEFDTD;
    std::size_t from = 0;
    bool inside = false;
    while (from < page.size()) {
        // A page beyond the cap is refused by the caller; this only keeps the int in range.
        const int size = int(std::min<std::size_t>(page.size() - from, 1u << 30));
        htmlParserCtxtPtr parser = htmlCreateMemoryParserCtxt(page.data() + from, size);
        if (parser == nullptr)
            throw std::bad_alloc();
        *parser->sax = handler;
        parser->userData = &session;
        htmlCtxtUseOptions(parser, options);
        parser->sax->warning = onError;
        parser->sax->error = onError;
        parser->sax->fatalError = onError;
        xmlSwitchEncoding(parser, XML_CHAR_ENCODING_UTF8);
        session.builder.startParser(parser, inside);
        htmlParseDocument(parser);
        htmlFreeParserCtxt(parser);
        if (session.outOfMemory)
            throw std::bad_alloc();
        const std::size_t restart = session.builder.restartAt();
        if (session.builder.capped() || restart == std::string::npos)
            break;
        from += restart;
        // The parser stopped on the start tag's closing ">" or "/>".
        if (page.compare(from, 2, "/>") == 0)
            from += 2;
        else if (from < page.size() && page[from] == '>')
            from += 1;
        // The fresh parser starts inside an element of no meaning, or it would put text at its
        // top level into a paragraph of its own. The bytes before from are read already: more
        // than kMaxParserDepth start tags.
        constexpr std::string_view kInside = "<ombrel-restart>";
        if (from >= kInside.size() && from < page.size()) {
            from -= kInside.size();
            page.replace(from, kInside.size(), kInside);
            inside = true;
        } else {
            inside = false;
        }
    }
    return session.builder.finish();
}

} // namespace

QString rebuild(const QByteArray& page) {
    // The page's own byte-order mark or charset declaration decides; UTF-8 otherwise.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(page);
    QString text = decoder.isValid() ? QString(decoder(page)) : QString::fromUtf8(page);
    // The parser would end the page at a NUL.
    text.replace(QChar(0), QChar(0xFFFD));
    const QByteArray utf8 = text.toUtf8();
    const std::string html = rebuildUtf8(
        AttributeCap(std::string_view(utf8.constData(), std::size_t(utf8.size()))).run());
    return QString::fromUtf8(html.data(), qsizetype(html.size()));
}

} // namespace ChangeLogPage
