// Flag 0 asks for the platform's default binding: lazy, local symbols.
#include "arch/ArchLibrary.h"

#include <dlfcn.h>

void *ArchLibraryOpen(const std::string &filename, int flag) {
    // A nonzero flag goes to dlopen unchanged. Null means failure, with the reason left for
    // ArchLibraryError.
    return dlopen(filename.c_str(), flag == 0 ? RTLD_LAZY | RTLD_LOCAL : flag);
}
std::string ArchLibraryError() {
    // dlerror clears the error it reports, so a second call in a row answers an empty string.
    const char *error = dlerror();
    return error ? std::string(error) : std::string();
}
int ArchLibraryClose(void *handle) { return handle ? dlclose(handle) : 0; }
void *ArchLibraryGetSymbolAddress(void *handle, const char *name) { return handle ? dlsym(handle, name) : nullptr; }
