// A document the workbook export is checked with, by the round trip and by
// the peer check: texts that General shows back unchanged, texts that must
// stay texts, numbers beside their text in many formats, one that no format
// shows as its text, a hidden column and a hidden row.
#pragma once

namespace exportsamples {

inline constexpr const char* kTextsAndNumbers = R"json({"sheets": [{"name": "数字",
  "cols": 4, "rows": 7, "colWidths": [[3, 0]], "rowHeights": [[4, 0]], "cells": [
    {"col": 0, "row": 0, "text": "18650.5"},
    {"col": 1, "row": 0, "text": "-3"},
    {"col": 2, "row": 0, "text": "0012"},
    {"col": 3, "row": 0, "text": "in a hidden column"},
    {"col": 0, "row": 1, "text": "1,234.50"},
    {"col": 1, "row": 1, "text": "2024-03-18"},
    {"col": 2, "row": 1, "text": "12.50", "number": 12.5},
    {"col": 0, "row": 2, "text": "1,234.50", "number": 1234.5},
    {"col": 1, "row": 2, "text": "50%", "number": 0.5},
    {"col": 2, "row": 2, "number": 3.14159265358979},
    {"col": 0, "row": 3, "text": "(12.50)", "number": -12.5},
    {"col": 1, "row": 3, "text": "¥1,234.00", "number": 1234},
    {"col": 2, "row": 3, "text": "2024-03-18", "number": 45369},
    {"col": 0, "row": 4, "text": "in a hidden row", "number": 1},
    {"col": 1, "row": 4, "text": "1.5E+03", "number": 1500},
    {"col": 2, "row": 4, "text": "12.5元", "number": 12.5},
    {"col": 0, "row": 5, "text": "2024/3/18 12:00", "number": 45369.5},
    {"col": 1, "row": 5, "text": "18:00", "number": 0.75},
    {"col": 2, "row": 5, "text": "0012", "number": 12},
    {"col": 0, "row": 6, "text": "=SUM(A1)"},
    {"col": 1, "row": 6, "text": "一二三", "number": 123},
    {"col": 2, "row": 6, "text": " 7"},
    {"col": 3, "row": 6, "text": "13", "number": 12.5}]}]})json";

} // namespace exportsamples
