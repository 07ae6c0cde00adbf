// zkviewer.1: the viewer's manual text, with the key settings as zkvol's
// help shows them.
#include "Manuals.h"

#include "HelpText.h"
#include "Roff.h"
#include "app/help/ViewerManualText.h"

// Writes one manual page by alternating fixed section headings with help texts. The headings go to
// the stream as raw roff, while the texts pass through roff::WriteParagraphs, which escapes them.
void WriteViewerManual(std::ostream& os)
{
    roff::WriteTitle(os, "zkviewer", helptext::Version());
    // This literal does not pass through roff::Escape, so its escapes are written by hand.
    os << ".SH NAME\n"
          "zkviewer \\- viewer for project volume files (*.zkv4), 组卷浏览器\n"
          ".SH SYNOPSIS\n"
          ".B zkviewer\n"
          ".SH DESCRIPTION\n";
    roff::WriteParagraphs(os, viewermanual::Description());
    os << ".SH ENVIRONMENT\n";
    roff::WriteParagraphs(os, helptext::KeySettings());
    os << ".SH FILES\n";
    roff::WriteParagraphs(os, viewermanual::Files());
    os << ".SH EXIT STATUS\n";
    roff::WriteParagraphs(os, viewermanual::ExitStatus());
    os << ".SH EXAMPLES\n";
    roff::WriteParagraphs(os, viewermanual::Examples());
    os << ".SH SEE ALSO\n.BR zkvol (1)\n";
}
