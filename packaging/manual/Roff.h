#pragma once

#include <ostream>
#include <string_view>

// Writing manual pages in roff (man macros) from plain help text.
namespace roff {

// One line of plain text as roff input: backslashes and hyphens escaped, a
// leading dot or quote kept from being read as a request.
std::string Escape(std::string_view text);

// Paragraphs split by an empty line, each as .PP; a paragraph whose lines all
// start with two spaces is kept as it stands, indented (an example).
void WriteParagraphs(std::ostream& os, std::string_view text);

// The header every page starts with: encoding note and .TH.
void WriteTitle(std::ostream& os, std::string_view name, std::string_view version);

} // namespace roff
