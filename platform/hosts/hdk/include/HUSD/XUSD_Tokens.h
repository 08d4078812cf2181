#pragma once
// SDK header: HUSD/HusdHuskTokens.h
// The render-setting tokens of husk, Houdini's batch renderer, in husk's
// order. The delegate reads one entry: the camera, at position 19
// (counting from 1); the others are listed so that the position holds.

#include "HDK_API.h"

#include <string>
#include <vector>

struct HusdHuskTokensType {
    // All tokens in order; camera is allTokens[18].
    std::vector<std::string> allTokens;
    std::string camera;
};

HDK_API const HusdHuskTokensType &HusdHuskTokensTable();
#define HusdHuskTokens (&HusdHuskTokensTable())
