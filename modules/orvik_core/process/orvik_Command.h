#pragma once

namespace orvik
{

/** Runs a command through the shell and returns what it printed on its standard output,
    less one final line feed. A command that cannot be started gives an empty text. */
std::string getCmdResult (const std::string& cmd);

/** The first text followed by every further one up to a null pointer, in a new buffer that
    the caller owns and frees with free(); the first text itself when there is nothing to add. */
char* strcat_0 (char* first, ...);

/** strcat_0 over four or five texts, with the terminating null added. */
struct Strcat_
{
    char* operator() (char* a, const char* b, const char* c, const char* d) const;
    char* operator() (char* a, const char* b, const char* c, const char* d, const char* e) const;
};

inline constexpr Strcat_ strcat_ {};

} // namespace orvik
