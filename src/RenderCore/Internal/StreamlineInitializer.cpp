#include "RenderCore/Internal/StreamlineInitializer.h"

#include "Internal/Logger.h"

#include <streamline/sl.h>

#include <iostream>

namespace orvane {

StreamlineInitializer::StreamlineInitializer(const std::string &workingPath) {
    const std::string pluginFolder = workingPath + "/sl";
    std::cout << pluginFolder << std::endl;
    const char *paths[] = {pluginFolder.c_str()};
    sl::Preferences preferences;
    preferences.pathsToPlugins = paths;
    preferences.numPathsToPlugins = 1;
    if (slInit(preferences) != sl::Result::eOk) {
        std::cout << "error init streamline" << std::endl;
        return;
    }
    started = true;
    logger::message("streamline initialized.");
}

} // namespace orvane
