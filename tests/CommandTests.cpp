/*
 * Checks that getCmdResult returns what a shell command prints, and that the joining functions
 * build a new string from pieces.
 */
#include <gtest/gtest.h>

#include <orvik_core/orvik_core.h>

#include <cstdlib>
#include <string>

using namespace orvik;

TEST (Commands, OutputIsCapturedWhole)
{
    EXPECT_EQ (getCmdResult ("printf 'one\\ntwo\\n'"), "one\ntwo");
    // Just the final line feed goes; the carriage return before it stays.
    EXPECT_EQ (getCmdResult ("printf 'crlf\\r\\n'"), "crlf\r");
    EXPECT_EQ (getCmdResult ("true"), "");
    EXPECT_EQ (getCmdResult ("exit 3"), "");

    const auto longLine = getCmdResult ("head -c 12000 /dev/zero | tr '\\0' 'a'; echo");
    EXPECT_EQ (longLine, std::string (12000, 'a'));
}

TEST (Commands, JoiningTexts)
{
    char first[] = "first";
    // With nothing to append, the very pointer passed in comes back, so it must not be freed; a
    // real join is heap memory the caller frees.
    EXPECT_EQ (strcat_0 (first, (const char*) nullptr), first);
    EXPECT_EQ (strcat_0 (first, "", "", (const char*) nullptr), first);

    auto* joined = strcat_0 (first, "-", "second", (const char*) nullptr);
    EXPECT_STREQ (joined, "first-second");
    std::free (joined);

    auto* four = strcat_ (first, " a", " b", " c");
    EXPECT_STREQ (four, "first a b c");
    std::free (four);

    auto* five = strcat_ (first, "1", "2", "3", "4");
    EXPECT_STREQ (five, "first1234");
    std::free (five);
}
