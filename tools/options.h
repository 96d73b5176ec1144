#pragma once
// Command-line reading shared by the tools.

// Reads a whole decimal number in [low, high]; false (and *out untouched) for anything else.
bool parse_int(const char* text, long low, long high, int* out);
