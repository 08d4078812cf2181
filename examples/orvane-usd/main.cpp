// orvane-usd: renders a camera of a USD stage through Hydra and the
// renderer's Hydra delegate, and writes its images.
#include "UsdRenderJob.h"

#include <unistd.h>

#include <iostream>

int main(int argc, char **argv) {
    return orvane::examples::UsdRenderMain(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
