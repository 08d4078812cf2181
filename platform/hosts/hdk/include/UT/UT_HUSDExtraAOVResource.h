#pragma once
// SDK header: UT/UT_HUSDExtraAOVResource.h
// The record through which a render delegate offers Houdini extra image
// planes of a render buffer: a map function from a plane index to the
// plane's memory, an unmap function, and the planes' names and types.

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct UT_HUSDExtraAOVResource {
    std::function<void *(int plane)> mapFunction;
    std::function<void(int plane)> unmapFunction;
    std::vector<std::string> planeNames;
    std::vector<std::string> planeTypes;
};
using UT_HUSDExtraAOVResourcePtr = std::shared_ptr<UT_HUSDExtraAOVResource>;
