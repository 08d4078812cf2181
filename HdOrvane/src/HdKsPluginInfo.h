#pragma once
// Where the delegate's registration file lies: the folder "<library>/resources"
// beside the loaded delegate library (the build writes plugInfo.json there).
// Hydra finds the delegate through that file; a program that links the
// library hands the folder to PlugRegistry::RegisterPlugins, one that does
// not names it in PXR_PLUGINPATH_NAME.

#include <string>

// Empty when the library's own path cannot be found.
std::string HdKsPluginInfoFolder();
