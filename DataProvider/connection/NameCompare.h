// Names as the engine compares them: letter case ignored for ASCII letters
// only, every other byte as it is.
#pragma once

#include <algorithm>
#include <string_view>

inline bool SameName(std::string_view a, std::string_view b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

// Whether text ends with end, compared as SameName compares.
inline bool EndsWithName(std::string_view text, std::string_view end) noexcept
{
    return text.size() >= end.size() && SameName(text.substr(text.size() - end.size()), end);
}
