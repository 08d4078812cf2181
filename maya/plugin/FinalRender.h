#pragma once
// Pieces of the final render that other commands and tests use.

#include <string>

// The display name of a core AOV: "_d" to "_direct", "_i" to "_indirect",
// "_*" removed.
std::string AOVDisplayName(const std::string &coreName);
// The "Rendered frame" echo: through the command port when one is open,
// else printed in Maya.
void PrintCurrentFrame();
