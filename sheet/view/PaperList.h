// The papers both page set-up dialogs offer, in one order and under one set
// of names: those a Chinese office prints on first, then the rest, then a
// size of the user's own.
#pragma once

#include "SheetDocument.h"
#include "SheetTexts.h"

#include <QString>

class QComboBox;

namespace zksheet::view {

// The item data of 自定义大小; the papers' items hold int(Paper).
inline constexpr int kCustomPaperItem = -1;

// A paper by name and portrait size: "16开（184 × 260 毫米）".
QString paperLabel(Paper paper, render::Language lang);

// Adds every paper to box, then 自定义大小.
void addPaperItems(QComboBox& box, render::Language lang);

} // namespace zksheet::view
