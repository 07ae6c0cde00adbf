// Bash completion for zkvol, read off the command table's usage lines: the
// commands, each command's options and words, and what its arguments name.
#include "Manuals.h"

#include "Command.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Builds a bash script by parsing usage strings into word lists and writing these into a shell
// case statement. Tokens cuts a usage line into pieces, Read sorts the pieces into a CommandWords,
// and WriteZkvolCompletion prints one branch per command between fixed stretches of shell code.
// The words land inside double-quoted shell strings without escaping, so IsWord limits them to
// lowercase letters, digits and hyphens, and an odd command or option name throws.
struct CommandWords
{
    std::string options;    // "--tsv --no-key"
    std::string verbs;      // sub-commands such as "from-json to-json"
    std::string fileValued; // options whose value is a file: "-o"
    std::string numbered;   // options with another value: "--sheet N", "--node NODE_ID"
    bool bVolumes = false;  // takes a volume
    bool bFolders = false;  // takes a folder
    bool bFiles = false;    // takes any file
};

// Tells a literal word from a placeholder: from-json passes, while FILE, NODE_ID and the empty
// string do not. Read relies on this to separate sub-commands from arguments.
bool IsWord(const std::string& token)
{
    if (token.empty() || token[0] < 'a' || token[0] > 'z')
        return false;
    for (const char c : token) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    return true;
}

struct Token
{
    std::string text;
    bool bClosesGroup = false; // followed by "]" or "|": an option so ends without a value
};

// For "[--sheet N] [--tsv]" the tokens are --sheet (open), N (closed) and --tsv (closed), so Read
// can see that --sheet has a value and --tsv has none.
std::vector<Token> Tokens(std::string_view usage)
{
    std::vector<Token> tokens;
    std::string text;
    for (const char c : usage) {
        const bool bBreak = c == ' ' || c == '[' || c == ']' || c == '|';
        if (bBreak && !text.empty()) {
            tokens.push_back(Token{text, false});
            text.clear();
        }
        // The mark goes on the last token stored, so it also reaches one with a space before the
        // bar, as in "-a | -b".
        if ((c == ']' || c == '|') && !tokens.empty())
            tokens.back().bClosesGroup = true;
        if (!bBreak)
            text += c;
    }
    // The end of the line closes the last token just as a bracket would.
    if (!text.empty())
        tokens.push_back(Token{text, true});
    return tokens;
}

// A value such as FILE, DOC, DIR or OUT.pdf, rather than N, NODE_ID or X,Y.
bool NamesAFile(const std::string& value)
{
    // The suffix test takes OUT_DIR as well as DIR; the dot is what lets OUT.pdf through.
    return value == "FILE" || value == "DOC" || value.ends_with("DIR") ||
           value.find('.') != std::string::npos;
}

// Keeps the list free of duplicates and in order of first appearance, with single spaces between
// words.
void Add(std::string& list, const std::string& word)
{
    // Both sides are padded with spaces so that only whole words compare equal: "--no" is still
    // added to a list that holds "--no-key".
    if ((" " + list + " ").find(" " + word + " ") != std::string::npos)
        return;
    if (!list.empty())
        list += ' ';
    list += word;
}

// From "--sheet N FILE", --sheet goes into both options and numbered, N is skipped as its value,
// and FILE sets bFiles. A placeholder that fits none of the tests, such as a lone N, is passed
// over.
CommandWords Read(const Command& c)
{
    CommandWords words;
    const auto tokens = Tokens(c.usage);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i].text;
        if (t.starts_with('-')) {
            if (!IsWord(t.substr(t.find_first_not_of('-'))))
                throw std::runtime_error("odd option in the usage of " + std::string(c.name));
            Add(words.options, t);
            // An option has a value only if nothing closes it and the next token is neither
            // another option nor a literal word.
            const bool bValue = !tokens[i].bClosesGroup && i + 1 < tokens.size() &&
                                !tokens[i + 1].text.starts_with('-') && !IsWord(tokens[i + 1].text);
            if (bValue) {
                Add(NamesAFile(tokens[i + 1].text) ? words.fileValued : words.numbered, t);
                // Skipping the value keeps the FILE of "-o FILE" from setting bFiles as if the
                // command itself took a file.
                ++i;
            }
        } else if (IsWord(t)) {
            Add(words.verbs, t);
        } else if (t == "VOLUME") {
            words.bVolumes = true;
        } else if (t.ends_with("DIR")) {
            words.bFolders = true;
        } else if (t == "FILE" || t == "DOC") {
            words.bFiles = true;
        }
    }
    return words;
}

} // namespace

// The command list is gathered first because the script needs it twice ahead of the branches: for
// the first word and for the argument of help. In the script, the first word before the cursor
// that is no option becomes the command and the second the verb.
void WriteZkvolCompletion(std::ostream& os)
{
    std::string commands;
    for (const Command& c : Commands()) {
        // A name also serves as a case pattern in the script, where a character such as * or )
        // would change the meaning.
        if (!IsWord(std::string(c.name)))
            throw std::runtime_error("odd command name");
        Add(commands, std::string(c.name));
    }
    os << "# bash completion for zkvol; made by the build from zkvol's command table.\n"
          "_zkvol()\n"
          "{\n"
          "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
          "    local i command= verb=\n"
          "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
          "        case ${COMP_WORDS[i]} in\n"
          "        -*) ;;\n"
          "        *) if [[ -z $command ]]; then command=${COMP_WORDS[i]}; "
          "elif [[ -z $verb ]]; then verb=${COMP_WORDS[i]}; fi ;;\n"
          "        esac\n"
          "    done\n"
          "    if [[ -z $command ]]; then\n"
          "        COMPREPLY=($(compgen -W \"help "
       << commands
       << " --no-key --version --help\" -- \"$cur\"))\n"
          "        return\n"
          "    fi\n"
          "    local options= verbs= files= numbered= volumes= folders= anyfile=\n"
          "    case $command in\n"
          "    help)\n"
          "        [[ -z $verb ]] && COMPREPLY=($(compgen -W \""
       << commands
       << "\" -- \"$cur\"))\n"
          "        return ;;\n";
    // Each branch only sets shell variables; the code after the case statement acts on them. Flags
    // are written as 1 or 0 because the script tests them with (( )).
    for (const Command& c : Commands()) {
        const CommandWords w = Read(c);
        os << "    " << c.name << ") options=\"" << w.options << "\" verbs=\"" << w.verbs
           << "\" files=\"" << w.fileValued << "\" numbered=\"" << w.numbered
           << "\" volumes=" << (w.bVolumes ? 1 : 0) << " folders=" << (w.bFolders ? 1 : 0)
           << " anyfile=" << (w.bFiles ? 1 : 0) << " ;;\n";
    }
    // The order of these shell tests matters. The word before the cursor is looked at first, so a
    // numbered option offers nothing and a file option offers files; then come options, then
    // sub-commands, and last the arguments. There anyfile wins over volumes, and volumes over
    // folders. Folders are offered beside *.zkv4 files so that a user can descend into them.
    os << "    *) return ;;\n"
          "    esac\n"
          "    local o\n"
          "    for o in $numbered; do [[ $prev == \"$o\" ]] && return; done\n"
          "    for o in $files; do\n"
          "        if [[ $prev == \"$o\" ]]; then\n"
          "            compopt -o filenames 2>/dev/null\n"
          "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
          "            return\n"
          "        fi\n"
          "    done\n"
          "    if [[ $cur == -* ]]; then\n"
          "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
          "        return\n"
          "    fi\n"
          "    if [[ -n $verbs && -z $verb ]]; then\n"
          "        COMPREPLY=($(compgen -W \"$verbs\" -- \"$cur\"))\n"
          "        return\n"
          "    fi\n"
          "    compopt -o filenames 2>/dev/null\n"
          "    if ((anyfile)); then\n"
          "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
          "    elif ((volumes)); then\n"
          "        COMPREPLY=($(compgen -f -X '!*.zkv4' -- \"$cur\") $(compgen -d -- \"$cur\"))\n"
          "    elif ((folders)); then\n"
          "        COMPREPLY=($(compgen -d -- \"$cur\"))\n"
          "    fi\n"
          "} &&\n"
          "    complete -F _zkvol zkvol\n";
}
