#include "Command.h"

#include <array>

std::span<const Command> Commands()
{
    static constexpr std::array table{
        Command{"tree", "[--tsv] [--no-key] VOLUME", "print tree 1, depth first", RunTree},
        Command{"cat", "[--no-key] VOLUME OBJECT_ID [-o FILE]", "write a stored document", RunCat},
        Command{"images", "[--no-key] VOLUME DIR", "write the node images as DIR/<n>.png",
                RunImages},
        Command{"sql", "[--no-key] VOLUME STATEMENT", "run one read-only statement, rows as TSV",
                RunSql},
        Command{"check", "[--no-key] VOLUME", "check every page of a volume", RunCheck},
        Command{"build", "[--no-key] SRC_DIR -o OUT.zkv4 [--page-size N]",
                "make a new volume from a folder (.json and .csv files become sheets)", RunBuild},
        Command{"sheet", "from-json FILE -o DOC | to-json DOC | from-csv FILE -o DOC",
                "convert sheet documents", RunSheet},
        Command{"export", "[--no-key] VOLUME OBJECT_ID -o OUT.pdf [--sheet N] [--overlay]",
                "print a stored table to PDF", RunExport},
    };
    return table;
}
