// The AOVs orvane-usd takes: the renderer's names, Hydra's names of them
// (which the delegate's render pass maps) and the custom AOVs the stage's
// materials write; any other name is refused before rendering (exit 2),
// with the nearest names, rather than written as a layer nothing fills.

#include "HdKsRenderPass.h"
#include "Internal/Support/TempFolder.h"
#include "RenderOptions.h"
#include "UsdRenderJob.h"
#include "examples/Support/UsdHostRun.h"

#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::examples {
namespace {

const char *const kStage = R"(#usda 1.0
def Mesh "quad"
{
    int[] faceVertexCounts = [4]
    int[] faceVertexIndices = [0, 1, 2, 3]
    point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]
}
def Material "look"
{
    def Shader "aovs"
    {
        uniform token info:id = "orv:aovs"
        string inputs:aov1 = "mask"
        string inputs:aov2 = "rim_light"
    }
}
)";

// The message of refusing `aovs` on the stage; empty when they are taken.
std::string Refusal(const std::vector<std::string> &aovs, const UsdStageRefPtr &stage) {
    try {
        CheckUsdAovs(aovs, stage);
    } catch (const UsageError &e) {
        return e.what();
    }
    return "";
}

TEST(UsdAovNames, HydrasNamesTheRenderersAndTheStagesCustomAovsAreTakenOthersRefused) {
    const UsdStageRefPtr stage = UsdStage::CreateInMemory();
    ASSERT_TRUE(stage->GetRootLayer()->ImportFromString(kStage));
    std::vector<std::string> taken{"mask", "rim_light", "mask_var", "normal", "diffuse_d_*", "specular+sss_i_*"};
    for (const auto &[hydra, core] : HdKsRenderPass::HydraAovNames()) taken.push_back(hydra);
    for (const std::string &aov : taken) EXPECT_EQ(Refusal({aov}, stage), "") << aov;

    const struct {
        std::string aov, message;
    } refused[] = {
        {"normals", "--aovs: unknown AOV \"normals\" (did you mean \"normal\"?)"},
        {"maks", "(did you mean \"mask\"?)"},
        {"difuse_direct", "(did you mean \"diffuse_direct\"?)"},
        {"positon", "(did you mean \"position\"?)"},
    };
    for (const auto &r : refused) {
        const std::string message = Refusal({r.aov}, stage);
        EXPECT_NE(message.find(r.message), std::string::npos) << r.aov << ": " << message;
    }

    // The whole run: refused before anything renders.
    static const test::TempFolder folder;
    const std::string file = folder.Write("quad.usda", kStage), prefix = folder.Path("refused");
    std::string errors;
    EXPECT_EQ(RunUsdHost({file, "--width", "8", "--height", "8", "--spp", "1", "--aovs", "normals,depth", "--out",
                          prefix},
                         errors),
              2);
    EXPECT_NE(errors.find("unknown AOV \"normals\" (did you mean \"normal\"?)"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(prefix + ".exr"));
}

} // namespace
} // namespace orvane::examples
