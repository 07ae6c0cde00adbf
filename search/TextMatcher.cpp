/*
 * Finds the first match of a pattern in a text, by plain substring search or with PCRE2. The
 * TextMatcher constructor prepares what all scans share and only read: the folded pattern or the
 * compiled expression, and the folding table. A Scanner refers to its matcher, which must outlive
 * it, and owns the buffers that a match writes to. Folding replaces one UTF-16 unit by one unit,
 * so a position in the folded text also holds in the text as given.
 */
#include "search/TextMatcher.h"

// Must stand before the include: it makes the generic pcre2 names mean the 16-bit functions, which
// fit QString's UTF-16 units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <array>
#include <vector>

namespace {

// Limits that end a runaway expression on one text in milliseconds: the
// engine's steps, its backtracking depth, its heap and the JIT's stack.
constexpr std::uint32_t MatchLimit = 1'000'000;
// This and the heap limit bind the interpreter only; JIT code is held by the match limit and its
// own stack size.
constexpr std::uint32_t DepthLimit = 10'000;
// PCRE2 takes this limit in kibibytes, so the value means 16 MiB.
constexpr std::uint32_t HeapLimitKiB = 16 * 1024;
constexpr std::size_t JitStackBytes = 1024 * 1024;

// The full-width forms mirror ASCII 0x21 to 0x7E at a fixed distance: 0xFF21 (Ａ) minus 0xFEE0 is
// 0x41 (A).
constexpr char16_t FullWidthFirst = 0xFF01, FullWidthLast = 0xFF5E, FullWidthShift = 0xFEE0;
constexpr char16_t IdeographicSpace = 0x3000;

// The ideographic space lies outside the shifted range and needs its own case; other characters
// come back unchanged.
char16_t HalfWidth(char16_t c)
{
    if (c >= FullWidthFirst && c <= FullWidthLast)
        return char16_t(c - FullWidthShift);
    return c == IdeographicSpace ? u' ' : c;
}

// A character-for-character map, so that a match in the folded text lies at
// the same place in the text as given.
using FoldTable = std::array<char16_t, 0x10000>;

// The table has an entry for each possible UTF-16 unit, so a lookup needs no range check. With
// both flags set, 0xFF21 (Ａ) becomes 0x41 and then 0x61 (a).
std::unique_ptr<FoldTable> MakeFold(bool bCase, bool bWidth)
{
    auto table = std::make_unique<FoldTable>();
    for (std::size_t i = 0; i < table->size(); ++i) {
        char16_t c = char16_t(i);
        if (bWidth)
            c = HalfWidth(c);
        // Surrogates stay: a character beyond the BMP matches as it stands.
        if (bCase && !QChar::isSurrogate(c))
            c = QChar::toCaseFolded(c);
        (*table)[i] = c;
    }
    return table;
}

// All three tables are built on the first call and live until the program ends, so matchers can
// keep plain pointers to them. Initialisation of local statics is thread-safe. Null means that
// texts are compared as they stand.
const char16_t* FoldFor(bool bCaseSensitive, bool bWidthSensitive)
{
    static const std::unique_ptr<FoldTable> both = MakeFold(true, true);
    static const std::unique_ptr<FoldTable> caseOnly = MakeFold(true, false);
    static const std::unique_ptr<FoldTable> widthOnly = MakeFold(false, true);
    if (!bCaseSensitive && !bWidthSensitive)
        return both->data();
    if (!bCaseSensitive)
        return caseOnly->data();
    if (!bWidthSensitive)
        return widthOnly->data();
    return nullptr;
}

// The text must not be a view of out, because resizing out may move its memory.
void FoldInto(QStringView text, const char16_t* fold, QString& out)
{
    out.resize(text.size());
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    const char16_t* from = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        to[i] = fold[from[i]];
}

// The expression with its full-width characters written as the half-width
// ones they stand for, as \x{..} escapes so that （ stays a literal
// parenthesis; origin maps each unit of the result to the pattern's own.
QString HalfWidthPattern(const QString& pattern, std::vector<qsizetype>& origin)
{
    // For "（a" the result is \x{28}a and origin holds 0 six times, then 1 for the a and 2 for the
    // end.
    QString out;
    bool bEscaped = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i].unicode();
        const char16_t half = HalfWidth(c);
        QString piece;
        // After a backslash the escape reuses the one already written, so a backslash before （
        // gives \x{28}. A second backslash would turn the first into a literal one.
        if (half != c)
            piece = QStringLiteral("%1x{%2}")
                        .arg(bEscaped ? QString() : QStringLiteral("\\"))
                        .arg(unsigned(half), 0, 16);
        else
            piece = QChar(c);
        // Of two backslashes in a row, the second is escaped and escapes nothing itself. The test
        // looks at c and not at half, so a full-width backslash stays a literal character.
        bEscaped = !bEscaped && c == u'\\';
        out += piece;
        origin.insert(origin.end(), std::size_t(piece.size()), i);
    }
    // An entry past the end serves errors that PCRE2 reports at the end of the pattern.
    origin.push_back(pattern.size());
    return out;
}

} // namespace

// Defined here so that the header does not need pcre2.h; it owns the compiled code.
struct TextMatcher::TCompiled
{
    pcre2_code* code = nullptr;
    ~TCompiled() { pcre2_code_free(code); }
};

// Leaves one of three states, which Find tests in this order: error set, pCompiled set for an
// expression, or strFolded alone for plain text.
TextMatcher::TextMatcher(const SearchOptions& options_) : options(options_)
{
    if (options.pattern.isEmpty()) {
        error = PatternError{0, QStringLiteral("empty pattern")};
        return;
    }
    if (!options.bRegex) {
        pFold = FoldFor(options.bCaseSensitive, options.bWidthSensitive);
        if (pFold)
            FoldInto(options.pattern, pFold, strFolded);
        else
            strFolded = options.pattern;
        return;
    }
    // Only width is folded for an expression. Case is left to PCRE2_CASELESS, since lowering the
    // letters of a pattern would turn \D into \d.
    if (!options.bWidthSensitive)
        pFold = FoldFor(true, false);
    std::vector<qsizetype> origin;
    const QString pattern =
        options.bWidthSensitive ? options.pattern : HalfWidthPattern(options.pattern, origin);
    // MULTILINE lets ^ and $ match at the line breaks inside a cell. MATCH_INVALID_UTF lets a text
    // with a lone surrogate be searched instead of failing with an error.
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE | PCRE2_MATCH_INVALID_UTF;
    if (!options.bCaseSensitive)
        flags |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                      flags, &code, &offset, nullptr);
    if (!compiled) {
        std::array<PCRE2_UCHAR, 256> words{};
        pcre2_get_error_message(code, words.data(), words.size());
        // The offset refers to the rewritten pattern and is led back to the typed one: offset 6 in
        // \x{28}a is origin 1, reported as position 2.
        const qsizetype at = origin.empty()
                                 ? qsizetype(offset)
                                 : origin[std::min(std::size_t(offset), origin.size() - 1)];
        error = PatternError{int(at) + 1,
                             QString::fromUtf16(reinterpret_cast<const char16_t*>(words.data()))};
        return;
    }
    // Without the JIT the interpreter runs, under the same limits.
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
    pCompiled = std::make_unique<TCompiled>();
    pCompiled->code = compiled;
}

// Stands here because the unique_ptr needs the complete TCompiled to delete it.
TextMatcher::~TextMatcher() = default;

struct TextMatcher::Scanner::TState
{
    QString folded;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    ~TState()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(stack);
    }
};

TextMatcher::Scanner::Scanner(const TextMatcher& matcher)
    : rMatcher(matcher), pState(std::make_unique<TState>())
{
    // Plain search needs no PCRE2 objects, only the folded buffer.
    if (!matcher.pCompiled)
        return;
    pState->data = pcre2_match_data_create_from_pattern(matcher.pCompiled->code, nullptr);
    pState->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(pState->context, MatchLimit);
    pcre2_set_depth_limit(pState->context, DepthLimit);
    pcre2_set_heap_limit(pState->context, HeapLimitKiB);
    pState->stack = pcre2_jit_stack_create(32 * 1024, JitStackBytes, nullptr);
    // With a null callback, the last argument is taken as the stack itself. Each scanner has its
    // own, since two matches must not use one JIT stack at the same time.
    pcre2_jit_stack_assign(pState->context, nullptr, pState->stack);
    if (!pState->data || !pState->context || !pState->stack)
        throw std::bad_alloc();
}

TextMatcher::Scanner::~Scanner() = default;

TextMatch TextMatcher::Scanner::Find(const QString& text)
{
    const TextMatcher& m = rMatcher;
    if (m.error)
        return {};
    QStringView subject = text;
    if (m.pFold) {
        // The buffer is reused from call to call, so subject is a view that holds only until the
        // next Find.
        FoldInto(text, m.pFold, pState->folded);
        subject = pState->folded;
    }
    if (!m.pCompiled) {
        const qsizetype at = subject.indexOf(m.strFolded);
        if (at < 0)
            return {};
        return {TextMatch::TKind::Found, at, m.strFolded.size()};
    }
    // NOTEMPTY rules out empty matches: a* in "baa" gives start 1 and length 2, not an empty match
    // at 0.
    const int rc =
        pcre2_match(m.pCompiled->code, reinterpret_cast<PCRE2_SPTR>(subject.utf16()),
                    PCRE2_SIZE(subject.size()), 0, PCRE2_NOTEMPTY, pState->data, pState->context);
    if (rc == PCRE2_ERROR_NOMATCH)
        return {};
    // Any error other than a plain miss is reported as TooComplex, the match limits among them.
    if (rc < 0)
        return {TextMatch::TKind::TooComplex, 0, 0};
    const PCRE2_SIZE* span = pcre2_get_ovector_pointer(pState->data);
    return {TextMatch::TKind::Found, qsizetype(span[0]), qsizetype(span[1] - span[0])};
}

// In "ab\r\ncd", position 5 gives "cd" with line start 4, and position 1 gives "ab" without the
// \r. A position on the line break itself belongs to the line it ends.
QStringView LineAt(QStringView text, qsizetype at, qsizetype* lineStart)
{
    // Position 0 is handled apart because Qt takes a start index of -1 as the last character.
    const qsizetype before = at > 0 ? text.lastIndexOf(u'\n', at - 1) : -1;
    const qsizetype start = before + 1;
    qsizetype end = text.indexOf(u'\n', at);
    if (end < 0)
        end = text.size();
    if (end > start && text[end - 1] == u'\r')
        --end;
    if (lineStart)
        *lineStart = start;
    return text.sliced(start, end - start);
}
