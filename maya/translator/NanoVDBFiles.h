#pragma once
// From the VDB file a volume shape names to the NanoVDB grid files the
// renderer loads. The grids of "D/S.vdb" lie beside it as
// "D/S.<grid>.nanovdb", one file per grid; the converter nanoconv, in the
// "utility" folder beside the plug-in, writes them when there are none.

#include <string>
#include <vector>

namespace orvane::orvane_maya {

// The path with its first run of "#" replaced by the frame number (no
// padding; "-" for a negative number).
std::string replaceFrameNumber(const std::string &path, int frame);
// Where the first ".vdb" (in any case) of the path's file name starts; npos
// when it has none.
size_t findVdbExtension(const std::string &path);
// The path up to that ".vdb": the base its grid files are named after; the
// whole path when it has none.
std::string vdbBase(const std::string &path);
// The names (no folder) of the files in the folder whose extension is
// `extension` (case-sensitive; every file for ""); an unreadable folder gives
// an error line on standard error and nothing.
std::vector<std::string> getFilesInDirectory(const std::string &directory, const std::string &extension);
// Appends the "<base>.<grid>.nanovdb" files of the VDB file, with forward
// slashes, in listing order.
void findMatchingNanoVDBs(const std::string &vdbPath, std::vector<std::string> &found);
// The asset name of a grid file: VDB folder, "/", VDB stem, "/", grid name.
// Throws std::invalid_argument when the file is not named after the VDB file.
std::string transformNanoVDBName(const std::string &nanoVDBPath, const std::string &vdbPath);
// The folder of the plug-in's own library.
std::string getPluginDirectory();
// Starts nanoconv with the VDB path and its base and waits for it; its exit
// code, or -1 when it could not be started or did not end normally.
int executeNanoConv(const std::string &vdbPath);
// Starts the program with these arguments (an argument vector: no shell, no
// command string) and waits for it; the exit code, or -1 as above with a line
// on standard error.
int executeProgram(const std::string &program, const std::vector<std::string> &arguments);
bool ends_with(const std::string &text, const std::string &suffix);

} // namespace orvane::orvane_maya
