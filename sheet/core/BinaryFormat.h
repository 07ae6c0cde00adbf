// Constants of the binary document form (docs/sheet-format.md).
#pragma once

#include <cstdint>

namespace zksheet::binfmt {

// "\x89ZKS\r\n\x1a\n": a high byte against 7-bit transfers, CR LF and LF
// against newline conversion, ^Z against text-mode readers (as PNG does).
inline constexpr unsigned char kMagic[8] = {0x89, 'Z', 'K', 'S', 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr uint16_t kVersion = 1; // version written by this code
inline constexpr uint16_t kReaderVersion =
    1;                                     // highest "minimum reader version" this reader accepts
inline constexpr int kHeaderSize = 16;     // magic 8, version 2, min reader 2, body length 4
inline constexpr int kChunkHeaderSize = 8; // tag 4, length 4

constexpr uint32_t tag(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}
// Top level.
inline constexpr uint32_t kStyl = tag("STYL");
inline constexpr uint32_t kShet = tag("SHET");
// Inside SHET.
inline constexpr uint32_t kShdr = tag("SHDR");
inline constexpr uint32_t kColw = tag("COLW");
inline constexpr uint32_t kRowh = tag("ROWH");
inline constexpr uint32_t kCell = tag("CELL");
inline constexpr uint32_t kMerg = tag("MERG");
inline constexpr uint32_t kPage = tag("PAGE");
inline constexpr uint32_t kPrnt = tag("PRNT");

// Flag bits.
inline constexpr uint8_t kSheetTopLabel = 1, kSheetSideLabel = 2, kSheetGrid = 4;
inline constexpr uint8_t kCellText = 1, kCellNumber = 2, kCellStyle = 4, kCellInput = 8,
                         kCellPrintHide = 16;
inline constexpr uint8_t kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleWrap = 8;
inline constexpr uint8_t kPageLandscape = 1, kPageFitToWidth = 2, kPageCenterH = 4,
                         kPageCenterV = 8;

// Smallest encoded sizes, to bound claimed counts by the bytes present.
inline constexpr int kMinCellBytes = 3;      // row delta, column, flags
inline constexpr int kMinSizeEntryBytes = 9; // index varint, f64
inline constexpr int kMinMergeBytes = 4;     // four varints
inline constexpr int kMinStyleBytes = 1; // record length varint (the record is checked on its own)
inline constexpr int kStyleRecordV1 =
    1 + 8 + 1 + 4 + 4 + 1 + 1 + 4 * 5; // with an empty font family

} // namespace zksheet::binfmt
