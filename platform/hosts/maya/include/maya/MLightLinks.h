#pragma once
// SDK header: maya/MLightLinks.h
// The scene's light links as the "lightLinker" nodes hold them: element k
// of a linker's "ignore" array says that the light connected into
// "ignore[k].lightIgnored" does not illuminate the object connected into
// "ignore[k].objectIgnored" (each from the node's "message").
#include "maya/MDagPath.h"
#include "maya/MObject.h"
#include "maya/MSelectionList.h"
#include "maya/MStatus.h"

#include <iosfwd>
#include <utility>
#include <vector>

class MAYA_HOST_API MLightLinks {
public:
    MLightLinks() = default;
    // Reads the links of `linkNode`, or of every linker for the null object.
    MStatus parseLinks(const MObject &linkNode = MObject::kNullObj, bool verbose = false, std::ostream *stream = nullptr,
                       bool useIgnore = false, bool excludeShadowLinks = false);
    // The objects the light does not illuminate, by their first paths.
    MStatus getIgnoredObjects(const MDagPath &light, MSelectionList &objects);

private:
    std::vector<std::pair<MObject, MObject>> ignored; // light shape, object
};
