/*
 * Holds the program's commands as one constant table, pairing the text that help prints with the
 * function that does the work. ZkvolMain looks a typed name up here and calls the entry's function
 * with the remaining arguments, while the usage list, the per-command help and the spelling
 * suggestion read the same entries. The text is therefore partly behaviour: the dispatcher
 * searches an entry's usage string to decide whether a leading --no-key may be passed on. Nothing
 * here parses options, so a change to an option has to be made both in the command's own code and
 * in its text here.
 */
#include "Command.h"

#include <array>

// Callers walk the entries in table order, so that order is also the order of the usage list.
// Names have to be unique, because FindCommand stops at the first match and a second entry of the
// same name could not be reached. Two names are out of reach of the dispatcher whatever stands
// here: "help", which ZkvolMain handles before it looks in the table, and anything that starts
// with a dash, which it reads as an option. A function declared in Command.h but not listed here
// compiles, yet no typed name leads to it.
std::span<const Command> Commands()
{
    // The array takes its length from the entries, so adding one needs no count changed.
    // Neighbouring literals are joined with nothing between them: a usage string split over lines
    // needs its own space at the break, and details need their own \n. The printing code ends each
    // summary and details text with a newline, so the last line carries none. Backslashes meant
    // for the reader are doubled, so \\t in the source prints as \t. Usage has to name --no-key
    // exactly where the command takes it: sheet leaves it out, so "zkvol --no-key sheet" is
    // refused with exit status 2.
    static constexpr std::array table{
        Command{"tree", "[--tsv] [--no-key] VOLUME", "print tree 1, depth first", RunTree,
                "Prints the nodes of tree 1, each before its children, indented two spaces\n"
                "a level, with the object id of every table. Past depth 64 the indentation\n"
                "stops growing and the line starts with [depth N]. Control characters in\n"
                "names are shown escaped. A node that is its own ancestor is marked and\n"
                "not descended into.\n"
                "\n"
                "--tsv writes one line per node instead: depth, ID, ParentID,\n"
                "TreeNodeTypeID, ImageID, ObjectID and NodeName, split by tabs, with\n"
                "backslash, tab, newline and carriage return in names escaped as \\\\, \\t,\n"
                "\\n and \\r.\n"
                "\n"
                "Exit status 1 when tree 1 has no nodes."},
        Command{"cat", "[--no-key] VOLUME OBJECT_ID [-o FILE [--force]]", "write a stored document",
                RunCat,
                "Writes the stored bytes of the document OBJECT_ID to standard output, or\n"
                "to FILE with -o. FILE is never replaced unless --force is given; it is\n"
                "written whole under a temporary name and then renamed.\n"
                "\n"
                "Exit status 1 when the object has no document."},
        Command{"images", "[--no-key] VOLUME DIR", "write the node images as DIR/<n>.png",
                RunImages,
                "Writes every node picture of the volume as DIR/<position>.png, numbered\n"
                "from 0 in the order the tree numbers them. DIR is made when missing;\n"
                "nothing is written when any of the files already exists.\n"
                "\n"
                "Exit status 1 when the volume has no node pictures."},
        Command{"sql", "[--no-key] VOLUME STATEMENT", "run one read-only statement, rows as TSV",
                RunSql,
                "Runs one statement that only reads and writes its rows as TSV after a\n"
                "header line of column names: NULL as NULL, a blob as <Blob N bytes>,\n"
                "text with the escapes of tree --tsv. A statement that could write is\n"
                "refused."},
        Command{"check", "[--no-key] VOLUME", "check every page of a volume", RunCheck,
                "Runs the engine's integrity check over every page and prints \"ok\" or the\n"
                "problems found. An empty file, a plain SQLite database or a file that\n"
                "does not open as a volume under the key fails the check, saying so.\n"
                "\n"
                "Exit status 0 when the volume is sound, 1 when the check failed."},
        Command{"build", "[--no-key] SRC_DIR -o OUT.zkv4 [--page-size N]",
                "make a new volume from a folder (.json, .csv, .xlsx and .xlsm files become "
                "sheets)",
                RunBuild,
                "Makes a new volume from the folder SRC_DIR: sub-folders become folder\n"
                "nodes, files become tables, both in byte order of their names. .json\n"
                "files (the JSON form of a sheet document), .csv files and .xlsx and\n"
                ".xlsm workbooks are turned into sheet documents; other files are stored\n"
                "as they are. A CSV file's encoding is detected as from-csv does, unless\n"
                "a file NAME.csv.encoding beside NAME.csv holds an encoding name (as\n"
                "--encoding takes it); that file is no table of its own. A file that\n"
                "cannot be read or converted is named on stderr and left out, the rest\n"
                "is built, and the exit status is 1. OUT.zkv4 is never replaced.\n"
                "--page-size takes a power of two from 512 to 32768 (1024 by default).\n"
                "--no-key makes a plain volume without a cipher."},
        Command{"sheet",
                "from-json FILE -o DOC | to-json DOC | from-csv [--encoding NAME] FILE -o DOC | "
                "from-xlsx FILE -o DOC | to-xlsx DOC -o OUT.xlsx [--force]",
                "convert sheet documents", RunSheet,
                "from-json writes the sheet document of a JSON form; to-json prints the\n"
                "JSON form of a document; from-csv makes a one-sheet document from CSV\n"
                "(UTF-8 with or without BOM, or GB18030, as the bytes show; with\n"
                "--encoding NAME in that encoding, any name iconv knows: WINDOWS-1252,\n"
                "LATIN1, UTF-16 …); from-xlsx makes a document from\n"
                "an Excel or WPS workbook, one sheet per worksheet, with notes such as\n"
                "formulas without a saved value on stderr. DOC is never replaced.\n"
                "\n"
                "to-xlsx writes a document as a workbook that Excel and WPS open as it\n"
                "prints: a worksheet per sheet (names made valid and unique, at most 31\n"
                "characters), every cell's text as shown, merges, sizes, hidden rows and\n"
                "columns, fonts, fills, borders, alignment and the page set-up. A text\n"
                "that the General format shows back unchanged (18650.5, -3) is written\n"
                "as a number; a cell's number is written with a format that shows its\n"
                "text (12.50 as 0.00); every other text as text. Cells in the default\n"
                "font get 等线; 16开 and 8开 paper go out as JIS B5 and JIS B4, the\n"
                "nearest sizes a workbook names. What the workbook cannot hold is named\n"
                "on stderr, once per kind. The same document always gives the same\n"
                "bytes. OUT.xlsx is written whole under a temporary name and renamed;\n"
                "it is never replaced unless --force is given."},
        Command{"export",
                "[--no-key] VOLUME OBJECT_ID|--all|--node NODE_ID -o OUT.pdf [--sheet N] "
                "[--overlay] [--page-numbers] [--title-rows N] [--offset X,Y] [--pdfa] "
                "[--jobs N] [--max-pages N] [--archive-volume [--duplex] [--field NAME=VALUE]...] "
                "[--force] | [--no-key] VOLUME OBJECT_ID --xlsx -o OUT.xlsx [--force]",
                "print a stored table, or every table of the volume or of a branch, to PDF, "
                "or write a table as a workbook",
                RunExport,
                "Prints the stored table OBJECT_ID to a PDF file through the viewer's own\n"
                "printing, every sheet by default or sheet N (from 0) with --sheet.\n"
                "--overlay prints as overlay mode does: the cells' borders and the fixed\n"
                "form text stay off the paper. OUT.pdf is never replaced unless --force\n"
                "is given; it is written whole under a temporary name and then renamed.\n"
                "--page-numbers adds the footer 第 N 页 共 M 页, --title-rows N repeats the\n"
                "first N rows on every page, --offset X,Y moves overlay output by\n"
                "millimetres.\n"
                "\n"
                "--pdfa writes through the PDF writer's PDF/A-1b mode: every font\n"
                "embedded, XMP metadata naming PDF/A-1b, an sRGB output intent. An archive\n"
                "keeps them when its tables are joined (PDF 1.4, no object streams, the\n"
                "metadata and document information of its first table, whose title it\n"
                "then carries). The file is not checked against the standard here; run a\n"
                "validator where conformance must be proven.\n"
                "\n"
                "--all prints every table of the volume, --node NODE_ID every table of\n"
                "that node's branch (the node included), in tree order, each exactly as\n"
                "the one-table export prints it (with the same options), into one PDF whose "
                "bookmarks are the\n"
                "tree: a folder holds its children and points at its first page, a table\n"
                "points at its first page; folders with nothing printable below are left\n"
                "out. A table without a sheet document, or one that cannot be read, is\n"
                "skipped and named on stderr; the rest is still written. Tables print on\n"
                "every core (--jobs N: on N); on a terminal, progress is shown on stderr.\n"
                "\n"
                "--archive-volume lays the archive out as a 案卷 is handed on: a cover\n"
                "(案卷封面), a list of its tables (卷内目录: 序号, 文件题名, 页次 …), the\n"
                "tables with every page numbered from 1 in its lower right corner, and a\n"
                "closing note (卷内备考表) with the page total; page labels and bookmarks\n"
                "follow. --duplex numbers even pages in the lower left. --field NAME=VALUE\n"
                "fills a field of the cover, NAME one of 案卷题名, 编制单位, 起止日期,\n"
                "保管期限, 密级, 档号; 案卷题名 is the branch's name unless given, the others\n"
                "stay lines to fill in by hand. A table left out is named in the list's\n"
                "备注 (a table over the page limit: 已略去：超出页数上限).\n"
                "\n"
                "A table prints at most 10000 pages (--max-pages N: N): a longer one is\n"
                "refused, or skipped in an archive. The documents that one export reads\n"
                "may add up to 4 × the volume's size + 64 MB; a volume whose tables share\n"
                "stored data beyond that is refused before anything is printed.\n"
                "\n"
                "--xlsx writes the table OBJECT_ID as a workbook instead, as sheet\n"
                "to-xlsx does, naming on stderr what the workbook cannot hold.\n"
                "\n"
                "Exit status 1 when the object has no document, when the node does not\n"
                "exist, or when any table was skipped."},
        Command{"grep",
                "[--no-key] VOLUME PATTERN [--regex] [--case-sensitive] [--width-sensitive] "
                "[--names] [--node NODE_ID] [--jobs N] [--tsv] [--max-results N]",
                "find the cells of the tables that hold a text", RunGrep,
                "Searches every cell of every sheet of every table, as the cell shows it\n"
                "(a formatted number as its shown text), and prints one line per hit as\n"
                "PATH:SHEET!CELL: TEXT, PATH being the names from the top of the tree\n"
                "joined by /, CELL in A1 style and TEXT the line of the cell that holds\n"
                "the hit. Hits come in tree order, then sheet, row and column, whatever\n"
                "--jobs is. Cells in hidden rows and columns are searched; a merged block\n"
                "is searched once, at its top-left cell.\n"
                "\n"
                "PATTERN is plain text, blind to the case of letters and to full-width\n"
                "and half-width forms (ＡＢＣ１２３ finds ABC123); --case-sensitive and\n"
                "--width-sensitive switch either off. --regex takes PATTERN as a\n"
                "Perl-compatible regular expression over the whole text of a cell, ^ and\n"
                "$ also at its line breaks; an expression that passes the engine's match\n"
                "limits on a cell is given up there and named on stderr. --names\n"
                "searches node names too: such a hit prints as PATH::.\n"
                "\n"
                "--node NODE_ID searches that node's branch only. --jobs N reads and\n"
                "searches on N threads (every core by default). --max-results N stops\n"
                "after N hits. --tsv prints one hit per line as node id, path, sheet,\n"
                "cell and cell text, split by tabs, with backslash, tab, newline and\n"
                "carriage return written as \\\\, \\t, \\n and \\r; a node-name hit has\n"
                "an empty sheet, cell and text.\n"
                "\n"
                "A table that cannot be read or is no sheet document is named on stderr\n"
                "and the search goes on. The documents read add up to at most 4 × the\n"
                "volume's size + 64 MB for each job, as in export.\n"
                "\n"
                "Exit status 0 when something was found, 1 when nothing was, 2 on a\n"
                "usage, key or volume error; unreadable tables do not change it."},
    };
    // The span only points at the array, so the array has to be static: a local one would be gone
    // once this function returns. FindCommand and NearestCommand rely on that too, as they hand
    // out pointers to entries that are used long after their own loop has ended. Since the table
    // is constexpr, it is built at compile time and can be read at any moment, even from several
    // threads, with no set-up call and no order of initialisation to respect.
    return table;
}
