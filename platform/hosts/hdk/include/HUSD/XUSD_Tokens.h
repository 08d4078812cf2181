#pragma once
// SDK header: HUSD/XUSD_Tokens.h
// Of Houdini's USD token tables, the render-setting tokens of husk,
// Houdini's batch renderer, in husk's order, read through the table's ->
// as Houdini's public token tables are. The delegate reads one entry: the
// camera, at position 19 (counting from 1); the others are listed so that
// the position holds. The tokens are plain strings here.

#include "HDK_API.h"

#include <string>
#include <vector>

struct HusdHuskTokensType {
    // All tokens in order; camera is allTokens[18].
    std::vector<std::string> allTokens;
    std::string camera;
};

extern HDK_API const HusdHuskTokensType *const HusdHuskTokens;
