// nanoconv <vdb path> <base>: writes "<base>.<grid>.nanovdb" for every float
// and vector grid of the VDB file. Exits 0 when at least one grid was
// written, 1 when none was, 2 on a wrong command line.

#include "nanoconv/FileConversion.h"

#include <iostream>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: nanoconv <vdb path> <base>\n";
        return 2;
    }
    const int written = orvane::vdb::ConvertFile(argv[1], argv[2], std::cerr);
    if (written == 0) {
        std::cerr << "nanoconv: no grid of '" << argv[1] << "' was converted\n";
        return 1;
    }
    return 0;
}
