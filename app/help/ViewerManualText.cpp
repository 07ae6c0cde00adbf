/*
 * Holds the manual's sections as plain text in string literals. The views returned point into
 * static storage and stay valid for the whole run. TManualWindow::ManualHtml adds the headings and
 * escapes the text, so no markup belongs here; characters such as > and < are written as they are.
 */
#include "app/help/ViewerManualText.h"

namespace viewermanual {

// The text names menus, shortcuts and button captions literally, so a change to any of them in the
// program needs the same change here. A blank line starts a new paragraph; the single line breaks
// turn into spaces in the window. The kinds of file listed as certainly no volume match those
// LooksLike in ErrorHints.cpp can name, apart from the one for something that is not a regular
// file.
std::string_view Description()
{
    return "zkviewer opens one project volume at a time from 文件 > 打开组卷 (Ctrl+O).\n"
           "It takes no file on its command line and keeps nothing between runs.\n"
           "\n"
           "The tree on the left is read as its branches are opened; 组卷树 > 全部展开\n"
           "(Ctrl+Shift+E) reads the rest of it at once, 展开本节点 (Ctrl+E), 收缩本节点\n"
           "(Ctrl+L) and 全部收缩 (Ctrl+Shift+L) open and close it again. A name too\n"
           "long for the pane shows whole, with its path, when the pointer rests on it;\n"
           "the pane can be widened by dragging its edge. A double-click or Enter on a\n"
           "table shows it on the right; 查看 > 行号 and 列号 switch the row and column\n"
           "labels of every sheet, and 放大 (Ctrl+=), 缩小 (Ctrl+-) and 实际大小 (Ctrl+0)\n"
           "zoom the table. Ctrl+F finds nodes by name over the whole tree, or text in\n"
           "the cells of the table in view, whichever has the focus; F3 and Shift+F3\n"
           "find the next and the previous. The volume is never written.\n"
           "\n"
           "The File menu prints the table in view (打印当前表格, Ctrl+P), prints it in\n"
           "overlay mode onto pre-printed forms (当前表格套打), previews either\n"
           "(打印预览, 套打预览), opens the sheet's page set-up (打印设置) or the run's\n"
           "page set-up (页面设置: paper, margins, scale, page numbers, title rows,\n"
           "overlay offset; kept until the viewer closes), or opens 打印工程, where any\n"
           "ticked set of tables of the volume prints in one batch or shows in one\n"
           "preview; 停止 or Esc stops a running batch before its next table. When a\n"
           "batch ends, the main window shows the table it showed before. 导出Excel\n"
           "writes the table in view as an .xlsx workbook; 打印工程's 导出Excel writes\n"
           "each ticked table to a workbook of its own in a chosen folder.\n"
           "\n"
           "A file that cannot be read is reported in an error box with the reason,\n"
           "and the open volume stays as it was. A file that is certainly no volume\n"
           "(empty, shorter than a page, not a whole number of pages, a plain SQLite\n"
           "database, a ZIP, Office, PDF or image file) is named as what it looks\n"
           "like. When the key does not open a file that may be a volume, the box\n"
           "offers 输入密钥… to try another key on the same file at once.\n"
           "\n"
           "帮助 > 使用说明 (F1) shows this text; 关于 names the version and the\n"
           "libraries and fonts the viewer uses, with their licences.";
}

// The angle brackets mark the variable parts of a file name and reach the reader only because the
// window escapes them. No line may start a paragraph of its own with two spaces here, or that
// paragraph would be shown as an example.
std::string_view Files()
{
    return "Where the system has no printer, every print job becomes a PDF file in\n"
           "$XDG_DOCUMENTS_DIR/zkviewer-prints/ (usually ~/Documents/zkviewer-prints/),\n"
           "named <date-time>-<counter>-<sheet>.pdf; a batch becomes one file,\n"
           "<date-time>-<counter>-<volume>.pdf. No job overwrites another. The folder\n"
           "is made when the first such file is written.";
}

// One paragraph without a line break, shown as ordinary running text.
std::string_view ExitStatus()
{
    return "0 when the window is closed; 1 when the viewer cannot start.";
}

// The two leading spaces are what makes Paragraphs treat this as an example and set it in pre. A
// further example line needs them as well, or the whole paragraph would lose its layout. $HOME is
// meant for the reader's shell; nothing in the program expands it.
std::string_view Examples()
{
    return "  ZKVIEWER_VOLUME_KEY_FILE=\"$HOME/.config/zkviewer/volume.key\" zkviewer";
}

} // namespace viewermanual
