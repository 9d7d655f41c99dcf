/*
 * Parses text one character at a time and pushes the character that ends a number or word back, so
 * a line feed there is still seen by a following skipLine().
 */
#include "structure/files/TextScanner.h"

#include <cctype>

namespace tessaro {

bool TextScanner::readUnsigned(std::uint32_t& value)
{
    int c = get();
    while (c != EOF && std::isspace(c))
        c = get();
    if (c == '+')
        c = get();
    if (c == EOF || !std::isdigit(c)) {
        if (c != EOF)
            ungetc(c, m_file);
        return false;
    }
    std::uint64_t v = 0;
    while (c != EOF && std::isdigit(c)) {
        v = v * 10 + std::uint64_t(c - '0');
        // Checked after each digit, so v never grows beyond 64 bits; 4294967295 passes, 4294967296
        // is refused and the caller's value stays as it was.
        if (v > UINT32_MAX)
            return false;
        c = get();
    }
    if (c != EOF)
        ungetc(c, m_file);
    value = static_cast<std::uint32_t>(v);
    return true;
}

std::string TextScanner::readToken()
{
    std::string token;
    int c = get();
    while (c != EOF && std::isspace(c))
        c = get();
    while (c != EOF && !std::isspace(c)) {
        if (token.size() < 64)
            token.push_back(char(c));
        c = get();
    }
    if (c != EOF)
        ungetc(c, m_file);
    return token;
}

bool TextScanner::skipLine()
{
    for (int c = get(); c != EOF; c = get())
        if (c == '\n')
            return true;
    return false;
}

}  // namespace tessaro
