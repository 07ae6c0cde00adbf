// The options that every PDF export of zkvol export takes, one table or an
// archive, taken in one place so that both forms read them alike and a new
// output option is added once.
#pragma once

#include "Args.h"
#include "SheetDocument.h"

#include <optional>
#include <string>

struct ExportArgs
{
    bool bNoKey = false;
    bool bOverlay = false;
    bool bPdfA = false;
    bool bForce = false;
    std::optional<std::string> outPath; // -o
    zksheet::PrintChoices choices;      // --page-numbers, --title-rows, --offset
    int maxPages = 0;                   // --max-pages, or the default limit
};

// Takes the options above out of list; UsageError for a bad value.
ExportArgs TakeExportArgs(ArgList& list);
