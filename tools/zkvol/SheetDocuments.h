// Sheet documents from the files people write: JSON and CSV, turned into the
// control's binary form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The stored document for a source file: .json and .csv files are converted
// (ToolError naming the file when they are malformed); none for other files.
std::optional<std::vector<std::uint8_t>> ConvertSheetSource(const std::filesystem::path& path,
                                                            const std::vector<std::uint8_t>& bytes);

// A whole file's bytes; ToolError when it cannot be read or is too large.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);
