#pragma once
// The argument string of one XGen procedural run (one patch of a classic
// description), in XGen's command-line syntax.

#include <string>
#include <vector>

namespace orvane::orvane_maya {

// The arguments for a patch at `frame` (current time unit) with
// `framesPerSecond` units per second. Empty xgenFile / geometryFile take the
// scene's default names (scenePrefix, "__", the palette name, ".xgen" /
// ".abc"). Motion parts only with motion on and two lists of one non-zero
// length. An empty string, with a warning naming it, when a file path holds
// white space: the procedural would split it into two arguments.
std::string ConstructXGenProceduralCommand(double frame, double framesPerSecond, const std::string &scenePrefix,
                                           const std::string &palette, const std::string &description,
                                           const std::string &patch, bool motion, const std::vector<float> &lookupTimes,
                                           const std::vector<float> &placementTimes, const std::string &xgenFile,
                                           const std::string &geometryFile);

// `name` without the longest suffix it shares with `description`.
std::string ExtractPatch(const std::string &description, const std::string &name);

// Centimetres per unit of Maya's current linear unit (1 for an unknown one).
float getUnitConversionFactor();

} // namespace orvane::orvane_maya
