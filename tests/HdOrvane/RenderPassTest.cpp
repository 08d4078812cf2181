// The render pass: viewport changes, the Hydra-to-core AOV names, which
// bindings reach the core and when the core's AOV list is replaced.

#include "Support/HydraSession.h"

#include "HdKsRenderPass.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

class HydraRenderPass : public ::testing::Test {
protected:
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() { delete environment; }
    static HydraEnvironment *environment;
};
HydraEnvironment *HydraRenderPass::environment = nullptr;

// The table covers plain renames, two names that share one core AOV, names that become a wildcard
// pattern, and names without a mapping, such as "fog" and "my_custom", which pass through
// unchanged.
TEST_F(HydraRenderPass, AovNames) {
    const std::pair<const char *, const char *> cases[] = {
        {"color", "beauty"},         {"basecolor", "beauty"},  {"diffuse_direct", "diffuse_d_*"},
        {"specular_indirect", "specular_i_*"}, {"subsurface", "sss_*"}, {"prim_id", "crypto_prim"},
        {"material_id", "crypto_mat"}, {"position", "p"},     {"fog", "fog"},
        {"my_custom", "my_custom"},
    };
    for (const auto &[hydra, core] : cases) EXPECT_EQ(HdKsRenderPass::CoreAovName(TfToken(hydra)), core) << hydra;
}

// Five buffers are bound but three entries reach the state: "primvars:st" and "primId" are left
// out, and their buffers keep an empty core name. The later steps build on these bindings, so
// their order matters.
TEST_F(HydraRenderPass, BindingsAndViewport) {
    HydraSession session;
    HdKsRenderBuffer *color = session.AddBuffer("/color", 8, 8);
    HdKsRenderBuffer *basecolor = session.AddBuffer("/basecolor", 8, 8);
    HdKsRenderBuffer *diffuse = session.AddBuffer("/diffuse", 8, 8);
    HdKsRenderBuffer *st = session.AddBuffer("/st", 8, 8);
    HdKsRenderBuffer *id = session.AddBuffer("/id", 8, 8);
    session.Bind("color", color);
    session.Bind("basecolor", basecolor);
    session.Bind("diffuse_direct", diffuse);
    session.Bind("primvars:st", st);
    session.Bind("primId", id);
    // The fractions tell truncation from rounding: 1920.7 must become 1920, where rounding would
    // give 1921.
    session.SetViewport(1920.7f, 1080.2f);
    session.Frame();
    HdKsRenderState *state = HdKsRenderState::Get();
    int32_t width = 0, height = 0;
    state->GetViewportSize(width, height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    EXPECT_NE(state->dirtyFlags & HdKsRenderState::DirtyViewport, 0u);
    EXPECT_EQ(color->coreAovName, "beauty");
    EXPECT_EQ(basecolor->coreAovName, "beauty");
    EXPECT_EQ(diffuse->coreAovName, "diffuse_d_*");
    EXPECT_EQ(st->coreAovName, "");
    EXPECT_EQ(id->coreAovName, "");
    EXPECT_EQ(state->aovBuffers.size(), 3u);
    EXPECT_EQ(state->aovBuffers.count(TfToken("primId")), 0u);

    // The same viewport again raises nothing.
    state->dirtyFlags = 0;
    // The flags were cleared by hand, so a viewport bit set after this call could only come from
    // the pass treating an equal size as a change.
    session.pass->Execute(session.passState, {});
    EXPECT_EQ(state->dirtyFlags & HdKsRenderState::DirtyViewport, 0u);

    // Rebinding "color" records the new buffer.
    HdKsRenderBuffer *other = session.AddBuffer("/other", 8, 8);
    HdRenderPassAovBindingVector bindings = session.passState->GetAovBindings();
    // Index 0 is the "color" binding because it was bound first. The entry in the state is keyed
    // by the AOV name, so the new buffer must replace the old pointer under the same key.
    bindings[0].renderBuffer = other;
    session.passState->SetAovBindings(bindings);
    session.Frame();
    EXPECT_EQ(state->aovBuffers.at(TfToken("color")), other);
    // Destroying a bound buffer removes its binding first.
    session.index->RemoveBprim(HdPrimTypeTokens->renderBuffer, SdfPath("/diffuse"));
    EXPECT_EQ(state->aovBuffers.count(TfToken("diffuse_direct")), 0u);
}

TEST_F(HydraRenderPass, AnExecutionStartsTheThreadOnlyWithAMesh) {
    HydraSession session;
    session.SetViewport(8, 8);
    session.Frame();
    EXPECT_FALSE(session.Thread().IsRunning());
    // No mesh, nothing dirty, done count 0 below the target: not converged.
    EXPECT_FALSE(session.pass->IsConverged());
    // The viewport stays the same and no AOV is bound, so the quad is the one difference between
    // the frame that left the thread idle and the frame that starts it.
    session.AddQuad("/quad", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
    session.Frame();
    EXPECT_TRUE(session.Thread().IsRunning()) << "an execution without bindings starts it too";
    // The thread must have stopped by the time Pause returns, since the next line checks it
    // without waiting. Resume then reports success without starting it.
    session.delegate->Pause();
    EXPECT_FALSE(session.Thread().IsRunning());
    EXPECT_TRUE(session.delegate->Resume());
    EXPECT_FALSE(session.Thread().IsRunning()) << "Resume waits for the next execution";
}

} // namespace
} // namespace orvane::test
