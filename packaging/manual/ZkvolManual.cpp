// zkvol.1, from the command table and the texts zkvol's help shows.
#include "Manuals.h"

#include "Command.h"
#include "HelpText.h"
#include "Roff.h"

#include <cctype>
#include <string>

// Writes one manual page from the command table and the shared help texts. Headings and the
// synopsis go out as raw roff, while running text passes through roff::WriteParagraphs, which
// escapes it. The commands appear in table order, one subsection each.
void WriteZkvolManual(std::ostream& os)
{
    roff::WriteTitle(os, "zkvol", helptext::Version());
    os << ".SH NAME\n"
          "zkvol \\- inspect, check, build and export project volumes (*.zkv4)\n"
          ".SH SYNOPSIS\n"
          ".B zkvol\n"
          "[\\-\\-no\\-key]\n"
          "\\fICOMMAND ARGS\\fR...\n"
          ".br\n"
          ".B zkvol help\n"
          "[\\fICOMMAND\\fR]\n"
          ".br\n"
          ".B zkvol \\-\\-version\n"
          ".SH DESCRIPTION\n";
    roff::WriteParagraphs(os,
                          "zkvol is the command-line tool beside the viewer zkviewer(1). Every\n"
                          "command takes the volume key from the environment as the viewer does;\n"
                          "--no-key, before or after the command, opens or makes a plain volume\n"
                          "without a cipher. Only build writes a volume, and never over an\n"
                          "existing file.");
    os << ".SH COMMANDS\n";
    for (const Command& c : Commands()) {
        // The quotes make name and usage a single macro argument in spite of their spaces.
        os << ".SS \"" << roff::Escape(std::string("zkvol ") + std::string(c.name)) << ' '
           << roff::Escape(c.usage) << "\"\n";
        // A copy is needed because the first letter changes: "list files" is printed as "List
        // files."
        std::string summary(c.summary);
        // The test for empty protects summary[0]. The cast to unsigned char is needed because
        // toupper is undefined for negative values, which a byte of UTF-8 text can have as a plain
        // char.
        if (!summary.empty())
            summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
        roff::WriteParagraphs(os, summary + ".");
        if (!c.details.empty())
            roff::WriteParagraphs(os, c.details);
    }
    os << ".SH ENVIRONMENT\n";
    roff::WriteParagraphs(os, helptext::KeySettings());
    os << ".SH EXIT STATUS\n";
    roff::WriteParagraphs(os, helptext::ExitStatus());
    os << ".SH EXAMPLES\n";
    roff::WriteParagraphs(os, helptext::Examples());
    os << ".SH SEE ALSO\n.BR zkviewer (1)\n";
}
