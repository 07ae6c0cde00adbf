// The page set-up options of the PDF exports, shared so that an archive's
// tables print exactly as the one-table export prints them.
#pragma once

#include "Args.h"
#include "SheetDocument.h"

// Takes --page-numbers, --title-rows N and --offset X,Y; UsageError when a
// value is out of range.
zksheet::PrintChoices TakePrintChoices(ArgList& list);

// Takes --max-pages N (1 or more), the most pages one table may print; the
// default limit when absent.
int TakeMaxPages(ArgList& list);
