// Files that are certainly no volume are told apart by their size and first
// bytes, before any key is tried; anything that may be a volume is left to
// the engine.
#include "DataProvider/volume/VolumeFileCheck.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "VolumeFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// bytes, padded with filler up to size.
std::string Padded(std::string bytes, std::size_t size, char filler = '\x37')
{
    bytes.resize(size, filler);
    return bytes;
}

std::string Bmp(std::size_t size)
{
    std::string head = "BM";
    for (int shift = 0; shift < 32; shift += 8)
        head += static_cast<char>((size >> shift) & 0xff);
    return Padded(head, size);
}

} // namespace

TEST(VolumeFileCheck, TellsWhatAFileLooksLike)
{
    using Kind = ENotAVolume::Kind;
    struct Case
    {
        const char* name;
        std::string bytes;
        std::optional<Kind> kind; // none: may be a volume
    };
    const std::string page(1024, '\x5a');
    const Case cases[] = {
        {"empty", "", Kind::EmptyFile},
        {"one byte", "x", Kind::ShorterThanPage},
        {"511 bytes", std::string(511, '\x5a'), Kind::ShorterThanPage},
        {"a page and a bit", page + "x", Kind::PartialPage},
        {"half a page more", page + std::string(512, 'x'), std::nullopt},
        {"whole pages", page + page, std::nullopt},
        {"plain SQLite", Padded(std::string("SQLite format 3\0", 16), 1024), Kind::PlainSqlite},
        {"ZIP", Padded("PK\x03\x04\x14", 2048), Kind::ZipArchive},
        {"empty ZIP", Padded("PK\x05\x06", 22, '\0'), Kind::ZipArchive},
        {"Excel workbook",
         Padded(std::string("PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0", 14) + std::string(12, '\0') +
                    std::string("\x13\0\0\0", 4) + "[Content_Types].xml",
                4096),
         Kind::OfficeDocument},
        {"old Word file", Padded("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 4096), Kind::OfficeDocument},
        {"PDF", Padded("%PDF-1.7\n", 3000), Kind::PdfDocument},
        {"small PNG", Padded("\x89PNG\r\n\x1A\n", 70), Kind::Image},
        {"JPEG", Padded("\xFF\xD8\xFF\xE0", 5000), Kind::Image},
        {"GIF", Padded("GIF89a", 1024), Kind::Image},
        {"TIFF", Padded(std::string("II*\0", 4), 1024), Kind::Image},
        {"WebP", Padded(std::string("RIFF\x10\0\0\0WEBP", 12), 1024), Kind::Image},
        {"BMP", Bmp(1024), Kind::Image},
        // Two letters alone say nothing: a volume may start so by chance.
        {"BM with another size", Padded("BM\x01\0\0\0", 1024), std::nullopt},
        {"WEBP without RIFF", Padded(std::string("XXXX\x10\0\0\0WEBP", 12), 1024), std::nullopt},
    };
    zktest::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File("file.zkv4");
        zktest::WriteFile(file, c.bytes);
        const auto found = CheckNotAVolume(file);
        ASSERT_EQ(found.has_value(), c.kind.has_value()) << (found ? found->reason : "");
        if (found) {
            EXPECT_EQ(found->kind, *c.kind);
            EXPECT_NE(found->reason.find("not a volume"), std::string::npos) << found->reason;
        }
    }
    EXPECT_EQ(CheckNotAVolume(dir.Path().string())->kind, Kind::NotRegularFile);
}

// A real volume, whatever its page size, is never taken for something else.
TEST(VolumeFileCheck, VolumesOfEveryPageSizePass)
{
    zktest::TempFolder dir;
    for (const int pageSize : {512, 1024, 4096, 32768}) {
        SCOPED_TRACE(pageSize);
        const std::string file = dir.File("v" + std::to_string(pageSize) + ".zkv4");
        zktest::MakeVolume(file, zktest::TestKey,
                           "PRAGMA page_size=" + std::to_string(pageSize) +
                               "; CREATE TABLE t(x); INSERT INTO t VALUES(zeroblob(5000));");
        EXPECT_FALSE(CheckNotAVolume(file).has_value());
    }
}
