#include "ToolSupport.h"

#include "Unit_DataBase.h"
#include "VolumeKey.h"

std::unique_ptr<TDataBase> OpenVolumeReadOnly(const std::string& path, bool bNoKey)
{
    if (bNoKey)
        return std::make_unique<TDataBase>(path, nullptr);
    const VolumeKey key = VolumeKey::FromEnvironment();
    return std::make_unique<TDataBase>(path, &key);
}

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
