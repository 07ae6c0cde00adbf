#pragma once

#include <string>
#include <string_view>

// Text from a volume or from the command line, made safe to show on a
// terminal: control characters (ESC sequences among them), C1 controls,
// bidirectional overrides and bytes that are not UTF-8 become visible escapes
// (\e, \n, \x9b, \u202E, ...), so that a name can neither steer the terminal
// nor hide the text around it. A backslash is doubled, so an escape is never
// mistaken for text. Other UTF-8, Chinese included, passes unchanged.
std::string TerminalSafe(std::string_view text);
