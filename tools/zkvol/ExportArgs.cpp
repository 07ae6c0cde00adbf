/*
 * Moves the shared export options from the argument list into one struct, leaving a missing -o for
 * the caller to refuse.
 */
#include "ExportArgs.h"

#include "PrintChoiceArgs.h"

ExportArgs TakeExportArgs(ArgList& list)
{
    ExportArgs args;
    args.bNoKey = list.TakeFlag("--no-key");
    args.bOverlay = list.TakeFlag("--overlay");
    args.bPdfA = list.TakeFlag("--pdfa");
    args.bForce = list.TakeFlag("--force");
    args.outPath = list.TakeOption("-o");
    args.choices = TakePrintChoices(list);
    args.maxPages = TakeMaxPages(list);
    return args;
}
