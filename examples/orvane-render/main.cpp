// orvane-render: renders a scene file on the CPU and writes its images.
#include "RenderJob.h"

#include <iostream>

int main(int argc, char **argv) { return orvane::examples::RenderMain(argc, argv, std::cout, std::cerr); }
