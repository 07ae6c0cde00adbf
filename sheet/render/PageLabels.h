// Page labels: what a reader's page box shows for each page.
#pragma once

#include <QString>

namespace zksheet::render {

// The label of the pages from `first` (from 0) to the next range: `prefix`,
// followed by a number counting from 1 when `numbered`.
struct PageLabelRange
{
    int first = 0;
    QString prefix;
    bool numbered = false;
};

} // namespace zksheet::render
