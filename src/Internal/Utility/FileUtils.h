#pragma once
// File-system questions of the core: whether a path exists, which folder holds
// the core library (where "renderer.ini" lives), and the per-user private cache
// folder. The native file dialogs have no desktop to open on this platform and
// report "cancelled".

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::utility {

// True when a file or folder of that name exists and can be queried.
bool FileExists(const std::string &path);

// The folder of the core library, without a trailing separator: the one that
// holds the baseline copy (see LibraryDirectoryOfFile), whichever copy the
// loader took. "renderer.ini" and "render_nodes.txt" are read there.
std::string GetLibraryDirectory();

// The library folder for a loaded copy of the core at `fileName`: its folder,
// or for an optimised copy that the loader took from a "glibc-hwcaps/<level>/"
// folder below the baseline's, the baseline's folder
// ("/opt/orvane/lib/glibc-hwcaps/x86-64-v3/liborvane.so" gives
// "/opt/orvane/lib"). The root folder gives the empty string.
std::string LibraryDirectoryOfFile(const std::string &fileName);

// Makes GetLibraryDirectory return `directory` instead of the library's folder
// (an empty string restores the real one). For tests, which need a settings file
// of their own next to "the library".
void OverrideLibraryDirectory(const std::string &directory);

// Everything before the last '/' or '\\' of a file name; the whole name when it
// holds no separator. A file in the root folder gives the empty string.
std::string DirectoryOfFile(const std::string &fileName);

// The folder `name` inside the user's private cache folder (see
// get_system_temp_directory), created with mode 0700 when missing. `name` must be
// one path element. Throws std::runtime_error when the name is not a single
// element, when the path exists but is no folder ("Path exists but is not a
// directory: " and the path), or when the cache folder cannot be used, and
// std::filesystem::filesystem_error when creating the folder fails.
std::filesystem::path GetTempSubdirectory(const std::string &name);

// There is no save dialog here: every call counts as cancelled, returns an empty
// string and leaves `extension` untouched.
std::string SaveWindow(const std::string &filter, std::string &extension);

// There is no open dialog here: always cancelled, returns false, data untouched.
bool openFileWithNativeDialog(std::vector<unsigned char> &data);

// The user's locale name in the "language-REGION" form (for example "en-US"),
// from LC_ALL, LC_MESSAGES or LANG; "en" when none names a locale.
std::string SystemLocaleString();

} // namespace orvane::utility

namespace orvane {

// The user's private cache folder that holds the core's temporary folders:
// $XDG_CACHE_HOME/orvane, or ~/.cache/orvane. Created with mode 0700 when missing;
// refused (std::runtime_error) when it is a symbolic link, not a folder, or owned
// by another user, since the shader cache loads code from it. Never a fixed name
// in the shared /tmp, where another user could plant it first.
std::filesystem::path get_system_temp_directory();

// The filter list in the layout of the Windows file dialogs: for every piece of
// `filter` split at '|' (an empty piece after a trailing '|' included) the bytes
// "(" piece ")" NUL piece NUL, and one more NUL at the end.
std::vector<char> buildFilterString(const std::string &filter);

} // namespace orvane
