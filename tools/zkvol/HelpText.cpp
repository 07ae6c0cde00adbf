/*
 * Holds the wording of zkvol's help as string literals, returned as views that stay valid for the
 * whole run, so callers need not copy them.
 */
#include "HelpText.h"

namespace helptext {

// ZK_VERSION has to be defined when this is compiled.
std::string_view Version()
{
    return ZK_VERSION;
}

std::string_view KeySettings()
{
    return "Volumes are enciphered under one 16-character key that the deployment\n"
           "supplies; no key is built in. It comes from one of two environment\n"
           "settings (setting both is an error):\n"
           "\n"
           "ZKVIEWER_VOLUME_KEY holds the key itself: exactly 16 printable ASCII\n"
           "characters.\n"
           "\n"
           "ZKVIEWER_VOLUME_KEY_FILE names a file holding the key (one trailing\n"
           "newline is ignored). Like an ssh private key, the file must be readable\n"
           "by its owner only: a file that group or others may read is refused\n"
           "(chmod 600 FILE).\n"
           "\n"
           "A missing or malformed key is reported by naming the setting; the key\n"
           "itself never appears in a message.";
}

// Plain text with no link to the exit constants the commands use, so a change to those has to be
// made here as well.
std::string_view ExitStatus()
{
    return "0 on success; 1 when nothing was found or a check failed; 2 for usage,\n"
           "open or query errors. Errors go to standard error as \"zkvol: MESSAGE\".";
}

// Each line keeps its two leading spaces; a single line without them would turn the block into an
// ordinary paragraph.
std::string_view Examples()
{
    return "  export ZKVIEWER_VOLUME_KEY_FILE=\"$HOME/.config/zkviewer/volume.key\"\n"
           "  zkvol tree project.zkv4\n"
           "  zkvol check project.zkv4 && echo sound\n"
           "  zkvol export project.zkv4 12 -o table.pdf --overlay\n"
           "  zkvol --no-key build demo/ -o demo.zkv4\n"
           "  zkvol sql project.zkv4 \"SELECT ID, NodeName FROM treenode\"";
}

} // namespace helptext
