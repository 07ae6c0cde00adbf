/*
 * Rewrites text so that a terminal shows it without obeying it. The input is consumed from the
 * front, one code point at a time: each is decoded, then doubled if a backslash, escaped if it
 * acts on the terminal, or else copied as its original bytes. Bytes that do not decode are escaped
 * singly, so the loop moves forward on each pass.
 */
#include "TerminalText.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at the start of text, with its
// code point; 0 when the first byte starts none (overlong forms, surrogates
// and values past U+10FFFF are not well-formed).
std::size_t DecodeUtf8(std::string_view text, char32_t& cp)
{
    // The caller must pass at least one byte.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t n = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // The lead byte gives the length, the first bits of the value and the least value that needs
    // this length. For C3 A9, n is 2 and cp starts as 3; the loop then makes (3 << 6) | 0x29 =
    // 0xE9.
    if ((lead & 0xe0) == 0xc0) {
        n = 2;
        cp = lead & 0x1f;
        least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        n = 3;
        cp = lead & 0x0f;
        least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        n = 4;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        // A continuation byte without a lead, or a byte from F8 up.
        return 0;
    }
    if (text.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xc0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3f);
    }
    // C0 80, for example, decodes to 0, which is below 0x80 and so overlong.
    if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    return n;
}

// Characters that act on the terminal or on the order of the text around them.
bool MustEscape(char32_t cp)
{
    // Beyond the control ranges these are the directional marks, the line and paragraph separators
    // with the embeddings and overrides, and the isolates.
    return cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp <= 0x9f) || cp == 0x200e || cp == 0x200f ||
           (cp >= 0x2028 && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

void AppendEscape(std::string& out, char32_t cp)
{
    char buffer[16];
    switch (cp) {
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case 0x1b:
        out += "\\e";
        return;
    default:
        break;
    }
    if (cp < 0x80)
        std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(cp));
    else
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(cp));
    out += buffer;
}

} // namespace

std::string TerminalSafe(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8(text, cp);
        // Only one byte is dropped, so decoding resumes at the next: E2 82 41 gives \xE2\x82A.
        if (n == 0) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(text[0])));
            out += buffer;
            text.remove_prefix(1);
            continue;
        }
        if (cp == '\\')
            out += "\\\\";
        else if (MustEscape(cp))
            AppendEscape(out, cp);
        else
            out.append(text.substr(0, n));
        text.remove_prefix(n);
    }
    return out;
}
