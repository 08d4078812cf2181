// The light filter: near and far distance ramps over the query's distance,
// and chained filters multiplying through "in".

#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;

class LightFilterNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(LightFilterNodeTest);

// The distance travels in hitDistance, the only member set here beyond the light query's own
// setup.
ShaderGlobals AtDistance(float d) {
    ShaderGlobals q{SHADER_GLOBAL_LIGHT};
    q.hitDistance = d;
    return q;
}

TEST_P(LightFilterNodeTest, RampsOverDistance) {
    struct Case {
        const char *what;
        int type, nearOn, farOn;
        float nearStart, nearEnd, farStart, farEnd, d, factor;
    };
    // With both ramps on the factors multiply: at 15 the near ramp has reached 1 and the far ramp
    // gives 0.25. Equal start and end must not lead to a division by zero.
    const Case cases[] = {
        {"both switches off", 0, 0, 0, 1, 3, 10, 20, 0.5f, 1.0f},
        {"near ramp, middle", 0, 1, 0, 1, 3, 0, 0, 2.0f, 0.25f},
        {"near ramp, beyond", 0, 1, 0, 1, 3, 0, 0, 5.0f, 1.0f},
        {"near ramp, before", 0, 1, 0, 1, 3, 0, 0, 0.5f, 0.0f},
        {"near ramp given in reverse", 0, 1, 0, 3, 1, 0, 0, 2.0f, 0.25f},
        {"far ramp, middle", 0, 0, 1, 0, 0, 10, 20, 15.0f, 0.25f},
        {"far ramp, beyond", 0, 0, 1, 0, 0, 10, 20, 25.0f, 0.0f},
        {"both ramps", 0, 1, 1, 1, 3, 10, 20, 15.0f, 0.25f},
        {"a range of no width is a step", 0, 1, 0, 2, 2, 0, 0, 2.5f, 1.0f},
        {"another type does not attenuate", 1, 1, 1, 1, 3, 10, 20, 0.5f, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new graph for each case keeps switches and ranges from carrying over.
        PatternGraph g;
        GraphNode &f = g.Add("light_filter", "f");
        f.SetValue("type", c.type, false);
        f.SetValue("use_near_atten", c.nearOn, false);
        f.SetValue("use_far_atten", c.farOn, false);
        f.SetValue("near_start", c.nearStart, false);
        f.SetValue("near_end", c.nearEnd, false);
        f.SetValue("far_start", c.farStart, false);
        f.SetValue("far_end", c.farEnd, false);
        EXPECT_NEAR(test::RunPlan(g.Plan("f"), AtDistance(c.d)).x, c.factor, 1e-6f);
    }
}

TEST_P(LightFilterNodeTest, ChainedFiltersAllAct) {
    // The second filter's ramp feeds the first one's "in": both attenuate.
    PatternGraph g;
    // Type and the far switch stay at their defaults, so this also relies on the default type
    // attenuating.
    for (const char *name : {"first", "second"}) {
        GraphNode &f = g.Add("light_filter", name);
        f.SetValue("use_near_atten", 1, false);
        f.SetValue("near_start", 1.0f, false);
        f.SetValue("near_end", 3.0f, false);
    }
    // The plan has to start at "first", the end of the chain; one built from "second" would leave
    // the other filter out.
    g.Connect("first", "in", "second");
    // Each filter gives 0.25 at distance 2, so the product is 0.0625; a result of 0.25 would mean
    // only one of them acted.
    EXPECT_NEAR(test::RunPlan(g.Plan("first"), AtDistance(2.0f)).x, 0.0625f, 1e-6f);
}

} // namespace
} // namespace orvane
