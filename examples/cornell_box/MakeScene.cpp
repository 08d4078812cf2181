// orvane-make-scene <description.json> <scene.kss>: builds a scene from its
// neutral JSON description (the Cornell box and the other sample scenes) and
// saves it as a scene file.
//
// Exit codes: 0 written (or --help / -h, which prints the usage to standard
// output), 1 the description was refused or the file could not be written,
// 2 a bad command line (the usage goes to standard error).
#include "CornellBoxScene.h"

#include <exception>
#include <iostream>
#include <string_view>

namespace {

constexpr const char *kUsage =
    "usage: orvane-make-scene <description.json> <scene.kss>\n"
    "Builds the scene of a JSON scene description (camera, materials, quads, rect and distant lights, a dome)\n"
    "and writes it as a scene file for orvane-render. A description it cannot reproduce faithfully is\n"
    "refused, naming the field.\n"
    "  -h, --help  print this text and exit\n"
    "Exit codes: 0 written, 1 the description was refused or the file not written, 2 bad command line.\n";

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() > 1 && arg.front() == '-') {
            std::cerr << "orvane-make-scene: unknown option \"" << arg << "\"\n" << kUsage;
            return 2;
        }
    }
    if (argc != 3) {
        std::cerr << "orvane-make-scene: expected a description and a scene file, got " << argc - 1
                  << " argument" << (argc == 2 ? "" : "s") << "\n"
                  << kUsage;
        return 2;
    }
    try {
        orvane::examples::WriteCornellBoxScene(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "orvane-make-scene: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
