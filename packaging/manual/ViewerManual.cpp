// zkviewer.1: what the viewer does, with the key settings as zkvol's help
// shows them.
#include "Manuals.h"

#include "HelpText.h"
#include "Roff.h"

void WriteViewerManual(std::ostream& os)
{
    roff::WriteTitle(os, "zkviewer", helptext::Version());
    os << ".SH NAME\n"
          "zkviewer \\- viewer for project volume files (*.zkv4), 组卷浏览器\n"
          ".SH SYNOPSIS\n"
          ".B zkviewer\n"
          ".SH DESCRIPTION\n";
    roff::WriteParagraphs(
        os, "zkviewer opens one project volume at a time from 文件 > 打开组卷 (Ctrl+O).\n"
            "It takes no file on its command line and keeps nothing between runs.\n"
            "\n"
            "The tree on the left is read as its branches are opened; 组卷树 > 全部展开\n"
            "reads the rest of it at once. A double-click or Enter on a table shows it\n"
            "on the right; 查看 > 行号 and 列号 switch the row and column labels of\n"
            "every sheet. Ctrl+F finds nodes by name over the whole tree, or text in\n"
            "the cells of the table in view, whichever has the focus; F3 and Shift+F3\n"
            "find the next and the previous. Ctrl+=, Ctrl+- and Ctrl+0 zoom the table.\n"
            "The volume is never written.\n"
            "\n"
            "The File menu prints the table in view (打印当前表格, Ctrl+P), prints it in\n"
            "overlay mode onto pre-printed forms (当前表格套打), previews either\n"
            "(打印预览, 套打预览), opens the sheet's page set-up (打印设置) or the run's\n"
            "page set-up (页面设置: paper, margins, scale, page numbers, title rows,\n"
            "overlay offset; kept until the viewer closes), or opens 打印工程, where any\n"
            "ticked set of tables of the volume prints in one batch or shows in one\n"
            "preview; Esc stops a running batch. 导出Excel writes the table in view as\n"
            "an .xlsx workbook; 打印工程's 导出Excel writes each ticked table to a\n"
            "workbook of its own in a chosen folder.\n"
            "\n"
            "A file that cannot be read (wrong key, not a volume) is reported in an\n"
            "error box with the reason, and the open volume stays as it was.");
    os << ".SH ENVIRONMENT\n";
    roff::WriteParagraphs(os, helptext::KeySettings());
    os << ".SH FILES\n";
    roff::WriteParagraphs(
        os, "Where the system has no printer, every print job becomes a PDF file in\n"
            "$XDG_DOCUMENTS_DIR/zkviewer-prints/ (usually ~/Documents/zkviewer-prints/),\n"
            "named <date-time>-<counter>-<sheet>.pdf; a batch becomes one file,\n"
            "<date-time>-<counter>-<volume>.pdf. No job overwrites another.");
    os << ".SH EXIT STATUS\n";
    roff::WriteParagraphs(os, "0 when the window is closed; 1 when the viewer cannot start.");
    os << ".SH EXAMPLES\n";
    roff::WriteParagraphs(
        os, "  ZKVIEWER_VOLUME_KEY_FILE=\"$HOME/.config/zkviewer/volume.key\" zkviewer");
    os << ".SH SEE ALSO\n.BR zkvol (1)\n";
}
