// orvane-usd: renders a camera of a USD stage through Hydra and the
// renderer's Hydra delegate, and writes its images.
#include "DetachedWork.h"
#include "UsdRenderJob.h"

#include <unistd.h>

#include <iostream>

int main(int argc, char **argv) {
    // The run's objects are all gone when UsdRenderMain returns; the process
    // then ends without static destruction (DetachedWork.h says why).
    orvane::usd::ExitAfterUsd(
        orvane::examples::UsdRenderMain(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1));
}
