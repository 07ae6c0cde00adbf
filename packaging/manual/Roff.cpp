#include "Roff.h"

#include <string>
#include <vector>

namespace roff {

namespace {

std::vector<std::string_view> Split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + separator.size());
    }
}

} // namespace

std::string Escape(std::string_view text)
{
    std::string out;
    if (text.starts_with('.') || text.starts_with('\''))
        out += "\\&";
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

void WriteParagraphs(std::ostream& os, std::string_view text)
{
    for (const std::string_view paragraph : Split(text, "\n\n")) {
        const auto lines = Split(paragraph, "\n");
        bool bExample = true;
        for (const std::string_view line : lines)
            bExample = bExample && line.starts_with("  ");
        os << ".PP\n";
        if (bExample)
            os << ".RS 4\n.nf\n";
        for (std::string_view line : lines) {
            if (bExample)
                line.remove_prefix(2);
            os << Escape(line) << '\n';
        }
        if (bExample)
            os << ".fi\n.RE\n";
    }
}

void WriteTitle(std::ostream& os, std::string_view name, std::string_view version)
{
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    os << ".\\\" -*- coding: UTF-8 -*-\n"
       << ".\\\" Made by the build from the programs' own help texts; do not edit.\n"
       << ".TH " << upper << " 1 \"\" \"" << name << ' ' << version << "\" \"User Commands\"\n";
}

} // namespace roff
