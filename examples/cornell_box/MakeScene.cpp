// orvane-make-scene <description.json> <scene.kss>: builds a scene from its
// neutral JSON description (the Cornell box and the other sample scenes) and
// saves it as a scene file.
#include "CornellBoxScene.h"

#include <exception>
#include <iostream>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: orvane-make-scene <description.json> <scene.kss>\n";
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
