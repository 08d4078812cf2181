#pragma once
// The core's entry for Arnold scene archives (".ass"). The core does not read
// them: the Maya plug-in's own archive reader translates their contents into
// the scene. Loading one through the core gives an empty scene to fill.

#include <string>

namespace orvane {

class Scene;

class ASSLoader {
public:
    // A new, empty Scene(name, true) owned by the caller; `path` is not
    // opened.
    static Scene *ParseScene(const std::string &path, const std::string &name);
};

} // namespace orvane
