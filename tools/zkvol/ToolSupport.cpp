/*
 * Opens volumes for the commands and escapes text for their tab-separated output. A file is first
 * ruled out by its leading bytes, so a wrong file gets a plain reason before any key is looked up.
 * Only then is the database opened, with or without a key.
 */
#include "ToolSupport.h"

#include "Command.h"

#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeFileCheck.h"
#include "DataProvider/volume/VolumeKey.h"

std::optional<std::string> NotAVolume(const std::string& path)
{
    if (const auto notVolume = CheckNotAVolume(path))
        return notVolume->reason;
    return std::nullopt;
}

std::unique_ptr<TDataBase> OpenVolumeReadOnly(const std::string& path, bool bNoKey,
                                              bool bInspectOnly)
{
    if (const auto reason = NotAVolume(path))
        throw ToolError(path + ": " + *reason);
    const auto check =
        bInspectOnly ? TDataBase::TSchemaCheck::Skipped : TDataBase::TSchemaCheck::Required;
    if (bNoKey)
        return std::make_unique<TDataBase>(path, nullptr, check);
    // The key is a local, so the pointer passed on is valid only while the constructor runs.
    const VolumeKey key = VolumeKey::FromEnvironment();
    return std::make_unique<TDataBase>(path, &key, check);
}

// Bytes other than these four are copied as they are, control characters included, unlike in
// TerminalSafe.
std::string EscapeField(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}
