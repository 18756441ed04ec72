#pragma once

#include <cstdio>

// Whether the stream is a terminal (a console on Windows), not a file or a pipe: a person may be
// reading it, or typing into it.
bool isTerminal(std::FILE* stream);
