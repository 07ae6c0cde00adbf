// A fresh folder under the system's temporary folder, removed with everything
// in it when the test is done with it.
#pragma once

#include <filesystem>
#include <string>

namespace zktest {

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const noexcept { return path; }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    // The name inside the folder, for the APIs that take a string.
    std::string File(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

} // namespace zktest
