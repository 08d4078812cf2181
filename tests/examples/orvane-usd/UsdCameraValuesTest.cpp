// A render camera whose values take no picture ends the render before it
// starts, on both UsdImaging paths: exit 1, naming the camera prim and the
// attribute, and no picture (never one through another camera: the core's
// last or default one, inside the sphere here, which a logged error once
// rendered from with exit 0).

#include "Internal/Support/TempFolder.h"
#include "examples/Support/UsdHostRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orvane::examples {
namespace {

// Each case writes a small stage to a temporary folder, runs the host on it in-process through
// RunUsdHost, and judges the run by its exit status, its error text and the picture file. The
// stages share a sphere and a dome light and differ only in the text inside the camera prim. This
// default transform is the identity with a translation of 5 along z, which puts the camera outside
// the sphere of radius 1.
const char *const kTransform =
    "    matrix4d xformOp:transform = ( (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 5, 1) )\n"
    "    uniform token[] xformOpOrder = [\"xformOp:transform\"]\n";

// Both arguments are pasted inside the camera's braces, so each non-empty one must end with a
// newline. A given transform replaces the default instead of following it, so xformOp:transform is
// declared only once in the prim.
std::string Stage(const std::string &cameraLines, const std::string &transform = kTransform) {
    return "#usda 1.0\ndef Sphere \"ball\"\n{\n    double radius = 1\n}\n"
           "def DomeLight \"dome\"\n{\n}\n"
           "def Camera \"camera\"\n{\n" +
           cameraLines + transform + "}\n";
}

TEST(UsdCameraValues, ACameraThatTakesNoPictureEndsTheRunNamingItsAttribute) {
    static const test::TempFolder folder;
    const std::string nanTransform = "    matrix4d xformOp:transform = ( (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), "
                                     "(nan, 0, 5, 1) )\n    uniform token[] xformOpOrder = [\"xformOp:transform\"]\n";
    // The second row is all zeros, so the determinant is 0 while every entry stays finite. This
    // reaches the singular check and not the finite one.
    const std::string flatTransform = "    matrix4d xformOp:transform = ( (1, 0, 0, 0), (0, 0, 0, 0), (0, 0, 1, 0), "
                                      "(0, 0, 5, 1) )\n    uniform token[] xformOpOrder = [\"xformOp:transform\"]\n";
    const struct {
        const char *name;
        std::string stage;
        // The text that follows "its " in the error, so it starts with the attribute's name.
        const char *fault;
    } cases[] = {
        {"nan_focal", Stage("    float focalLength = nan\n"), "focalLength is not finite"},
        {"inf_focal", Stage("    float focalLength = inf\n"), "focalLength is not finite"},
        {"zero_aperture", Stage("    float horizontalAperture = 0\n"), "horizontalAperture is not above 0"},
        {"negative_aperture", Stage("    float verticalAperture = -20\n"), "verticalAperture is not above 0"},
        {"nan_transform", Stage("", nanTransform), "transform is not finite"},
        {"flat_transform", Stage("", flatTransform), "transform is singular"},
        {"far_before_near", Stage("    float2 clippingRange = (10, 1)\n"),
         "clippingRange's far end is not beyond the near one"},
        {"nan_exposure", Stage("    float exposure = nan\n"), "exposure is not finite"},
    };
    for (const auto &c : cases)
        for (const char *path : {"scene-indices", "legacy"}) {
            SCOPED_TRACE(std::string(c.name) + " " + path);
            const std::string stage = folder.Write(std::string(c.name) + ".usda", c.stage);
            // The path is part of the prefix, so a picture left by one path's run cannot be taken
            // for the other's.
            const std::string prefix = folder.Path(std::string(c.name) + "_" + path);
            std::string errors;
            EXPECT_EQ(RunUsdHost({stage, "--width", "16", "--height", "16", "--spp", "2", "--aovs", "",
                                  "--usd-imaging", path, "--out", prefix},
                                 errors),
                      1)
                << errors;
            EXPECT_NE(errors.find(std::string("the camera /camera cannot be rendered through: its ") + c.fault),
                      std::string::npos)
                << errors;
            EXPECT_EQ(errors.find("orvane-usd: rendered "), std::string::npos) << "no render took place: " << errors;
            EXPECT_FALSE(std::filesystem::exists(prefix + ".exr"));
        }
    // The same stage with its values in range renders the sphere.
    const std::string good = folder.Write("good.usda", Stage("    float focalLength = 50\n"));
    std::string errors;
    // The control run: the same sphere, dome and default transform with a usable focal length, so
    // the refusals above come from the camera values and not from the rest of the stage. It leaves
    // --usd-imaging at its default.
    EXPECT_EQ(RunUsdHost({good, "--width", "16", "--height", "16", "--spp", "2", "--aovs", "", "--out",
                          folder.Path("good")},
                         errors),
              0)
        << errors;
}

} // namespace
} // namespace orvane::examples
