/*
 * Runs shell commands and joins C strings. getCmdResult() collects a pipe's output until it ends,
 * while strcat_0() walks its arguments twice, first to measure and then to copy, up to the null
 * pointer that the strcat_ overloads append.
 */
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if JUCE_WINDOWS
 #define orvik_popen _popen
 #define orvik_pclose _pclose
#else
 #define orvik_popen popen
 #define orvik_pclose pclose
#endif

namespace orvik
{

std::string getCmdResult (const std::string& cmd)
{
    std::string result;
    auto* pipe = orvik_popen (cmd.c_str(), "r");

    if (pipe == nullptr)
        return result;

    char buffer[5120] {};

    // Blocks until the command closes its output. A line longer than 5119 characters arrives in
    // several pieces, which are simply appended.
    while (std::fgets (buffer, (int) sizeof (buffer), pipe) != nullptr)
    {
        result += buffer;
        std::memset (buffer, 0, sizeof (buffer));
    }

    orvik_pclose (pipe);

    if (! result.empty() && result.back() == '\n')
        result.pop_back();

    return result;
}

char* strcat_0 (char* first, ...)
{
    size_t extra = 0;

    {
        va_list args;
        va_start (args, first);

        while (auto* s = va_arg (args, const char*))
            extra += std::strlen (s);

        va_end (args);
    }

    // Also taken when every further text is empty. The result is then first itself, as it is when
    // malloc fails, so compare the two before freeing both.
    if (extra == 0)
        return first;

    const auto firstLength = first != nullptr ? std::strlen (first) : 0;
    auto* joined = static_cast<char*> (std::malloc (firstLength + extra + 1));

    if (joined == nullptr)
        return first;

    char* end = joined;

    if (firstLength > 0)
    {
        std::memcpy (end, first, firstLength);
        end += firstLength;
    }

    va_list args;
    va_start (args, first);

    while (auto* s = va_arg (args, const char*))
    {
        const auto n = std::strlen (s);
        std::memcpy (end, s, n);
        end += n;
    }

    va_end (args);
    *end = 0;
    return joined;
}

char* Strcat_::operator() (char* a, const char* b, const char* c, const char* d) const
{
    // A null among b, c and d ends the list early, and the texts after it are left out.
    return strcat_0 (a, b, c, d, (const char*) nullptr);
}

char* Strcat_::operator() (char* a, const char* b, const char* c, const char* d, const char* e) const
{
    return strcat_0 (a, b, c, d, e, (const char*) nullptr);
}

} // namespace orvik

#undef orvik_popen
#undef orvik_pclose
