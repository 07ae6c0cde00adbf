// Pictures of the print dialog, drawn here rather than shipped as files.
#pragma once

#include <QIcon>

#include <array>

// Side of a tool-bar glyph and of a state image.
inline constexpr int PrintGlyphSize = 24;
inline constexpr int StateImageSize = 16;

QIcon CheckAllGlyph();    // three ticked boxes
QIcon UncheckAllGlyph();  // three empty boxes
QIcon ExpandAllGlyph();   // double chevron pointing right
QIcon CollapseAllGlyph(); // double chevron pointing left
QIcon PrintGlyph();       // a printer
QIcon PrintFormatGlyph(); // a printer in front of a form

// The tree's state images on white: 0 an empty box (never shown), 1 a ticked
// box, 2 an empty box.
std::array<QPixmap, 3> StateImages();
