// orvane-render: renders a scene file on the CPU and writes its images.
#include "RenderJob.h"

#include <unistd.h>

#include <iostream>

int main(int argc, char **argv) {
    return orvane::examples::RenderMain(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
