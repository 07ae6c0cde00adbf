#pragma once

#include <string_view>

// The viewer's manual: one text for its man page and for the window that
// 使用说明 (F1) opens. Paragraphs are split by an empty line; a paragraph
// whose lines all start with two spaces is shown as it stands.
namespace viewermanual {

// What the viewer does, menu by menu.
std::string_view Description();
// Where print jobs go when there is no printer.
std::string_view Files();
std::string_view ExitStatus();
std::string_view Examples();

} // namespace viewermanual
