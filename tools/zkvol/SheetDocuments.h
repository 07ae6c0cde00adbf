// Sheet documents from the files people write: JSON, CSV and workbooks,
// turned into the control's binary form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

enum class SheetSource
{
    Json,
    Csv,
    Xlsx,
};

// The form a source file is written in, by its extension (any letter case;
// .xlsm workbooks are read like .xlsx, their macros left out); none for
// other files, which are stored as they are.
std::optional<SheetSource> SheetSourceOf(const std::filesystem::path& path);

// The stored document for the bytes of a source; a CSV sheet is named
// sheetName. ToolError naming `origin` when the source is malformed; what
// the reader should know about a workbook goes to `notes`, one
// "zkvol: ORIGIN: …" line each. CSV needs a GUI application
// (EnsureGuiApplication) for its fonts; it is read in csvEncoding when one
// is named (an iconv name), else its encoding is detected.
std::vector<std::uint8_t> ConvertSheetSource(SheetSource form,
                                             const std::vector<std::uint8_t>& bytes,
                                             const std::string& sheetName,
                                             const std::string& origin, std::ostream& notes,
                                             const std::string& csvEncoding = {});

// A whole file's bytes; ToolError when it cannot be read or is larger than
// maxBytes (by default what the engine stores in one blob).
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path,
                                        std::uintmax_t maxBytes = 1'000'000'000);

// The stored document `bytes` as a workbook at `target`, written whole
// under a temporary name and renamed (an existing file is replaced only
// with bReplace). ToolError naming `origin` when the document is malformed;
// what the workbook cannot hold goes to `notes`, one "zkvol: TARGET: …"
// line each.
void WriteWorkbook(const std::vector<std::uint8_t>& bytes, const std::string& origin,
                   const std::string& target, bool bReplace, std::ostream& notes);
