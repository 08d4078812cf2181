/*
 * Allocates the scene with `new`, so the caller must delete it.
 */
#include "Scene/Files/ASSLoader.h"

#include "Scene/Scene.h"

namespace orvane {

Scene *ASSLoader::ParseScene(const std::string &path, const std::string &name) {
    return new Scene(name, true);
}

} // namespace orvane
