// What a search looks for and how a cell text matches it: plain text or a
// regular expression, by default blind to the case of letters and to the
// difference between full-width and half-width forms (ＡＢＣ１２３ = ABC123).
// One matcher serves many threads; each thread scans with a Scanner of its own.
#pragma once

#include <QString>

#include <memory>
#include <optional>

struct SearchOptions
{
    QString pattern;
    bool bRegex = false;
    bool bCaseSensitive = false;
    bool bWidthSensitive = false;
};

// Why a pattern is refused: the character it fails at (counted from 1) and
// the regular-expression engine's own words.
struct PatternError
{
    int position = 0;
    QString message;
};

struct TextMatch
{
    enum class TKind
    {
        None,
        Found,
        // The expression passed the engine's match limits on this text: it
        // was given up, neither found nor ruled out.
        TooComplex
    };
    TKind eKind = TKind::None;
    qsizetype start = 0; // in the text as given, UTF-16 units
    qsizetype length = 0;
};

class TextMatcher
{
public:
    // An empty pattern or an invalid expression leaves Error() set; such a
    // matcher finds nothing.
    explicit TextMatcher(const SearchOptions& options);
    ~TextMatcher();
    TextMatcher(const TextMatcher&) = delete;
    TextMatcher& operator=(const TextMatcher&) = delete;

    const std::optional<PatternError>& Error() const noexcept { return error; }
    const SearchOptions& Options() const noexcept { return options; }

    class Scanner
    {
    public:
        explicit Scanner(const TextMatcher& matcher);
        ~Scanner();
        Scanner(const Scanner&) = delete;
        Scanner& operator=(const Scanner&) = delete;
        // The first match in text.
        TextMatch Find(const QString& text);

    private:
        struct TState;
        const TextMatcher& rMatcher;
        std::unique_ptr<TState> pState;
    };

private:
    struct TCompiled;
    SearchOptions options;
    std::optional<PatternError> error;
    QString strFolded; // the plain pattern, folded as texts are
    std::unique_ptr<TCompiled> pCompiled;
    const char16_t* pFold = nullptr; // the folding table in force, or none
};

// The line of text that holds position at (without its line break).
QStringView LineAt(QStringView text, qsizetype at, qsizetype* lineStart = nullptr);
