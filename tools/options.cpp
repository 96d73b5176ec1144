/*
 * Parses whole decimal numbers for command lines, rejecting empty or trailing text, overflow and
 * out-of-range values.
 */
#include "tools/options.h"

#include <cerrno>
#include <cstdlib>

bool parse_int(const char* text, long low, long high, int* out) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}
