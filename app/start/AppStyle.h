#pragma once

#include <QString>

class QApplication;
class QObject;
class QPalette;

// Whether a palette draws light text on dark backgrounds.
bool IsDarkPalette(const QPalette& palette);

// The application's one style sheet: a calm look for every window, light or
// dark as the palette is. Every background it paints comes with the text
// colour on it; the sheet control keeps the document's own colours.
QString AppStyleSheet(const QPalette& palette);

// A dark palette as a desktop's dark theme gives Fusion: the README's
// picture of the dark look, and the tests of readable text, use it.
QPalette DarkPalette();

// Applies the sheet for the application's palette, and again whenever the
// palette turns from light to dark or back (a desktop's theme switch), for
// as long as the returned object lives; the application owns it.
QObject* FollowPalette(QApplication& app);
