// The build's check of the adapted engine source refuses every form that
// depends on the length or spelling of the library's original prefix.
#include "EngineFixture.h"

#include <cstdio>
#include <memory>

using namespace enginetest;

namespace {

struct CheckResult
{
    // Stays -1 when the command cannot be started. That fails the accepting test directly, and the
    // refusing test through its search in the empty output.
    int status = -1;
    std::string output;
};

// Runs the check script with CMake's script mode and collects what it prints. CMake needs the -D
// definition before -P, and 2>&1 is there because its error messages go to stderr, which popen
// does not capture.
CheckResult runCheck(const std::string& file)
{
    const std::string command = std::string("'") + ZK_CMAKE_COMMAND + "' -DCHECK_FILE='" + file +
                                "' -P '" + ZK_ADAPT_CHECK + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    CheckResult result;
    if (!pipe)
        return result;
    char buf[512];
    size_t n;
    // Reads to the end of the output before closing, so the child can finish writing and the
    // message is complete.
    while ((n = fread(buf, 1, sizeof buf, pipe.get())) > 0)
        result.output.append(buf, n);
    // release hands the pipe over, so the deleter does not close it a second time. The result is a
    // wait status and not the plain exit code; the tests only compare it with 0.
    result.status = pclose(pipe.release());
    return result;
}

void writeText(const std::string& path, const std::string& text)
{
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace

// Each line holds a number that fitted the longer prefix. "sqlite_" has 7 characters and "zkdb_"
// has 5, so a count of 7 also compares the terminating NUL and no longer matches zkdb_stat1. In
// the same way nThis==12 can never hold for the 10 characters of "zkdb_stat1".
TEST(AdaptCheck, RefusesPrefixDependentForms)
{
    struct Case
    {
        const char* line; // as the renamed source would hold it
        const char* rule;
    } cases[] = {
        {R"(  zTab = &pNew->zName[16];  /* Skip the "zkdb_altertab_" prefix on the name */)",
         "a numeric offset into a name"},
        {R"(    if( IN_SPECIAL_PARSE ) zName[7]++;)", "a numeric offset into a name"},
        {R"(    if( sqlite3StrNICmp(pTab->zName+7, "stat", 4)==0 ) return 0;)",
         "a numeric offset into a name"},
        {R"(  if( 0==sqlite3StrNICmp(pTab->zName, "zkdb_", 7) )",
         "a literal count after a reserved name"},
        {R"(      if( strncmp(zName, "zkdb_autoindex_", 17)==0 ){)",
         "a literal count after a reserved name"},
        {R"(    memcpy(pStat1->zName, "zkdb_stat1", 13);)",
         "a literal count after a reserved name"},
        {R"(    memcpy(zAltEntry, "sqlite3_", 8);)", "a literal count after a reserved name"},
        {R"(  if( zkdb_strlike("sqlite\\_%", pTab->zName, '\\')==0 ){)",
         "the library's name in a LIKE or GLOB pattern"},
        {R"(      "WHERE name NOT LIKE 'sqliteY_%%' ESCAPE 'Y'")",
         "the library's name in a LIKE or GLOB pattern"},
        {R"(  "SELECT name FROM x WHERE name GLOB 'sqlite[_]*'")",
         "the library's name in a LIKE or GLOB pattern"},
        {R"(  const char *zPattern = "sqliteX_%";)",
         "the library's name before an escaped underscore"},
        {R"(             "'zkdb_autoindex_' || %Q || substr(name,%d+18) ")",
         "a numeric offset after a name in SQL"},
        {R"(  if( nThis==12 && 0==zkdb_stricmp("zkdb_stat1", zThis) ){)",
         "a length test beside a reserved name"},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string file = dir.File("snippet.c");
        // The form stands between two harmless lines, so the check has to find it inside a file.
        writeText(file, std::string("int a;\n") + c.line + "\nint b;\n");
        const CheckResult r = runCheck(file);
        EXPECT_NE(r.status, 0);
        // A nonzero status alone could come from a script that did not run; the rule's name with
        // its colon shows that the intended rule refused the line.
        EXPECT_NE(r.output.find(std::string(c.rule) + ":"), std::string::npos) << r.output;
    }
}

TEST(AdaptCheck, AcceptsTheFormsThatFollowTheRename)
{
    // Counts spelled from the literal, the renamed escaped patterns, forms that
    // only mention the old spelling in comments, and unrelated numbers.
    const char* text = R"(  zTab = &pNew->zName[SQLITE_LITLEN("zkdb_altertab_")];
  if( 0==sqlite3StrNICmp(pTab->zName, "zkdb_", SQLITE_LITLEN("zkdb_")) )
  memcpy(pStat1->zName, "zkdb_stat1", sizeof("zkdb_stat1"));
      "WHERE name NOT LIKE 'zkdbX_%%' ESCAPE 'X'"
  if( zkdb_strlike("zkdb\\_%", pTab->zName, '\\')==0 ){
             "'zkdb_autoindex_' || %Q || substr(name,%d+%d) "
  if( nThis==SQLITE_LITLEN("zkdb_stat1") && 0==zkdb_stricmp("zkdb_stat1", zThis) ){
  if( (pParse->nested==0 && 0==sqlite3StrNICmp(zName, "zkdb_", SQLITE_LITLEN("zkdb_"))) )
** The old code skipped zName[16] and matched 'sqliteX_%' here.
  /* memcpy(p, "zkdb_stat1", 13); */
  pName = pragmaLocate(zName+7);
  static char zName[15];
  char zTab[24];
      if( pKeyInfo && pWin->pFunc->zName[1]=='i' ){
  len = strlcat(lPath, "sqliteplocks", maxLen);
)";
    TempFolder dir;
    const std::string file = dir.File("clean.c");
    writeText(file, text);
    const CheckResult r = runCheck(file);
    EXPECT_EQ(r.status, 0) << r.output;
}
