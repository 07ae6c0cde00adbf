#pragma once

#include <string_view>

// Texts that zkvol's help and the manual pages share. Paragraphs are split by
// an empty line; a paragraph whose lines all start with two spaces is shown as
// it stands.
namespace helptext {

// The version the package carries, from the build.
std::string_view Version();
// The two key settings, as both programs read them.
std::string_view KeySettings();
// zkvol's exit statuses.
std::string_view ExitStatus();
// A few zkvol command lines.
std::string_view Examples();

} // namespace helptext
