// Errors of the data provider that a window tells apart, so that it can say
// what went wrong in the user's words. All are EZKDBError, so a caller that
// does not care catches them as before.
#pragma once

#include "DataProvider/connection/ZkdbError.h"

#include <string>

// The file is certainly not a volume, from its first bytes.
class ENotAVolume : public EZKDBError
{
public:
    enum class Kind
    {
        NotRegularFile,
        EmptyFile,
        PlainSqlite,
        ShorterThanPage, // shorter than the smallest page a volume has
        PartialPage,     // its size is no whole number of pages
        ZipArchive,
        OfficeDocument, // Word, Excel or PowerPoint, old or new
        PdfDocument,
        Image, // PNG, JPEG, GIF, BMP, TIFF or WebP
    };

    ENotAVolume(Kind kind, const std::string& cause);
    Kind What() const noexcept { return eKind; }

private:
    Kind eKind;
};

// The volume key is missing or malformed where the deployment sets it.
class EVolumeKeyError : public EZKDBError
{
public:
    // KeyMissing, or KeyFileExposed for a key file that others may read.
    EVolumeKeyError(const std::string& message, std::string cause = {},
                    TZKDBErrorKind kind = TZKDBErrorKind::KeyMissing);
    // The key file named in the message, where there is one.
    const std::string& KeyFile() const noexcept { return strKeyFile; }
    EVolumeKeyError& WithKeyFile(std::string path);

private:
    std::string strKeyFile;
};

// The volume's tables are not plain stored tables with the columns the fixed
// queries name, so it is refused before any of them runs.
class EVolumeRefused : public EZKDBError
{
public:
    explicit EVolumeRefused(const std::string& cause);
};

// Something that is not a journal lies where the engine looks for the
// volume's journal, so the volume cannot be read.
class EForeignFileBeside : public EZKDBError
{
public:
    EForeignFileBeside(const std::string& message, const std::string& path, int code);
};
