// The options record: every typed field and key comes from the settings, with
// the defaults the integrator has always used.
#include "Integrator/IntegratorOptions.h"

#include "Internal/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace orvane {
namespace {

// Checks each row three ways: the field read from default settings and from a newly constructed
// record must both equal byDefault, and the field read after the edit must equal edited. The
// comparisons are exact, because a float literal and a float field holding the same value widen to
// the same double.
TEST(IntegratorOptions, FromTakesEveryFieldAndKeyWithItsDefault) {
    using O = const IntegratorOptions &;
    struct Row {
        const char *name;
        // Applied to a new RenderSettings for each row, so one row's change cannot reach another.
        std::function<void(RenderSettings &)> edit;
        // Returning double lets enums, bools, ints and floats share one signature; the values in
        // this table convert without loss.
        std::function<double(O)> read;
        double byDefault;
        double edited;
    };
    // Rows whose edited value differs from byDefault show that the setting is taken. Rows where
    // the two agree show that a value is ignored: "guided" in lower case does not select the
    // guided walker, and the two "unused" rows keep 256 and 0.01.
    const Row rows[] = {
        {"filterType", [](RenderSettings &s) { s.filterType = FILM_FILTER_BOX; }, [](O o) { return o.filterType; },
         FILM_FILTER_GAUSSIAN, FILM_FILTER_BOX},
        {"filterSizeFloat", [](RenderSettings &s) { s.filterSizeFloat = 2.5f; }, [](O o) { return o.filterSize; },
         1.0f, 2.5f},
        {"shadowBias", [](RenderSettings &s) { s.shadowBias = 0.5f; }, [](O o) { return o.shadowBias; }, 0.0001f,
         0.5f},
        {"depth", [](RenderSettings &s) { s.depth = -2; }, [](O o) { return o.depth; }, 3, -2},
        {"aoDistance", [](RenderSettings &s) { s.aoDistance = 4.0f; }, [](O o) { return o.aoDistance; }, 1.0f, 4.0f},
        {"glossyFilter", [](RenderSettings &s) { s.glossyFilter = 0.0f; }, [](O o) { return o.glossyFilter; }, 1.0f,
         0.0f},
        {"directClamp", [](RenderSettings &s) { s.directClamp = 3.0f; }, [](O o) { return o.directClamp; }, 0.0f,
         3.0f},
        {"indirectClamp", [](RenderSettings &s) { s.indirectClamp = 2.0f; }, [](O o) { return o.indirectClamp; },
         10.0f, 2.0f},
        {"lightSamplerType", [](RenderSettings &s) { s.lightSamplerType = LIGHT_SAMPLER_BVH; },
         [](O o) { return o.lightSamplerType; }, LIGHT_SAMPLER_AUTO, LIGHT_SAMPLER_BVH},
        {"usePCG32Sampler", [](RenderSettings &s) { s.usePCG32Sampler = true; },
         [](O o) { return o.usePCG32Sampler; }, false, true},
        {"photonRange", [](RenderSettings &s) { s.photonRange = 50; }, [](O o) { return o.photonRange; }, 200, 50},
        {"postProcess.denoise", [](RenderSettings &s) { s.postProcess.denoise = true; },
         [](O o) { return o.denoise; }, false, true},
        {"motionBlur", [](RenderSettings &s) { s.setBool("motionBlur", true); }, [](O o) { return o.motionBlur; },
         false, true},
        {"adaptiveSampling", [](RenderSettings &s) { s.setBool("adaptiveSampling", true); },
         [](O o) { return o.adaptiveSampling; }, false, true},
        {"ArnoldStyle", [](RenderSettings &s) { s.setBool("ArnoldStyle", true); }, [](O o) { return o.arnoldStyle; },
         false, true},
        {"targetRatio", [](RenderSettings &s) { s.setFloat("targetRatio", 1.5f); },
         [](O o) { return o.targetRatio; }, 0.0f, 1.5f},
        {"SubsurfaceWalker Guided", [](RenderSettings &s) { s.setString("SubsurfaceWalker", "Guided"); },
         [](O o) { return o.guidedSubsurfaceWalker; }, false, true},
        {"SubsurfaceWalker other", [](RenderSettings &s) { s.setString("SubsurfaceWalker", "guided"); },
         [](O o) { return o.guidedSubsurfaceWalker; }, false, false},
        {"minimumSample",
         [](RenderSettings &s) {
             // The key is read only with adaptive sampling on, so without this line the result
             // would stay 256 and not become -8.
             s.setBool("adaptiveSampling", true);
             s.setInt("minimumSample", -8); // clamped where it is used, not here
         },
         [](O o) { return o.minimumSample; }, 256, -8},
        {"errorThreshold",
         [](RenderSettings &s) {
             // Needed for the same reason: without it the 0.25 would be ignored and the threshold
             // would stay 0.01.
             s.setBool("adaptiveSampling", true);
             s.setFloat("errorThreshold", 0.25f);
         },
         [](O o) { return o.errorThreshold; }, 0.01f, 0.25f},
        {"lightCandidates", [](RenderSettings &s) { s.setInt("lightCandidates", 32); },
         [](O o) { return o.lightCandidates; }, 0, 32},
        {"lightCandidates beyond 32", [](RenderSettings &s) { s.setInt("lightCandidates", 500); },
         [](O o) { return o.lightCandidates; }, 0, 32},
        {"leanPaths", [](RenderSettings &s) { s.setBool("leanPaths", false); }, [](O o) { return o.leanPaths; },
         true, false},
        // Not read without adaptive sampling, so a value of another kind does not throw.
        {"minimumSample unused", [](RenderSettings &s) { s.setString("minimumSample", "many"); },
         [](O o) { return o.minimumSample; }, 256, 256},
        {"errorThreshold unused", [](RenderSettings &s) { s.setString("errorThreshold", "low"); },
         [](O o) { return o.errorThreshold; }, 0.01f, 0.01f},
    };
    // One record serves the default check of all rows. The three names below are strings, which a
    // row's double-valued read cannot return, so they are checked outside the table.
    const IntegratorOptions fromDefaults = IntegratorOptions::From(RenderSettings{});
    EXPECT_EQ(fromDefaults.cameraType, "") << "renderer.ini decides";
    EXPECT_EQ(fromDefaults.surfaceEvaluator, "");
    EXPECT_EQ(fromDefaults.tracerType, "");
    RenderSettings chosen;
    chosen.setString("CameraType", "Progressive");
    chosen.setString("SurfaceEvaluator", "Focal");
    chosen.setString("TracerType", "VectorField");
    const IntegratorOptions choices = IntegratorOptions::From(chosen);
    EXPECT_EQ(choices.cameraType, "Progressive");
    EXPECT_EQ(choices.surfaceEvaluator, "Focal");
    EXPECT_EQ(choices.tracerType, "VectorField");
    for (const Row &row : rows) {
        EXPECT_EQ(row.read(fromDefaults), row.byDefault) << row.name << " from default settings";
        // A record built without From must hold the same values as one built from untouched
        // settings, so a default changed in one place has to be changed in the other.
        EXPECT_EQ(row.read(IntegratorOptions{}), row.byDefault) << row.name << " of a new record";
        RenderSettings settings;
        row.edit(settings);
        EXPECT_EQ(row.read(IntegratorOptions::From(settings)), row.edited) << row.name;
    }
}

// A host's API sets the filter width directly (the command line and settings
// files refuse what lies outside 0 to 1000): the options take it into that
// range, with a warning that names the setting, and never a width the filter
// cannot be evaluated at.
TEST(IntegratorOptions, FilterWidthsOutsideTheirRangeAreBroughtIntoItWithAWarning) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row {
        float set;
        float read;
        bool warned;
    };
    // Widths from 0 to 1000 pass unchanged, both ends and the tiny 1e-30 included. Otherwise the
    // sign is dropped and the size capped: -2.5 becomes 2.5, and -inf becomes 1000. NaN has no
    // size to keep and falls back to the default of 1. A width of -0 counts as 0 and gives no
    // warning.
    const Row rows[] = {{0.0f, 0.0f, false},     {-0.0f, 0.0f, false},     {1e-30f, 1e-30f, false},
                        {1000.0f, 1000.0f, false}, {1e30f, 1000.0f, true}, {inf, 1000.0f, true},
                        {-2.5f, 2.5f, true},     {-inf, 1000.0f, true},    {nan, 1.0f, true}};
    for (const Row &row : rows) {
        // Opened before From runs, so that a warning logged there lands in this row's text.
        test::LogCapture log;
        RenderSettings settings;
        settings.filterSizeFloat = row.set;
        // The comparison is by value, so 0 and -0 count as equal here.
        EXPECT_EQ(IntegratorOptions::From(settings).filterSize, row.read) << row.set;
        const std::string text = log.Text();
        // Comparing the search result with warned checks both directions: a changed width must
        // name its setting in the log, and an accepted one must not.
        EXPECT_EQ(text.find("render setting \"filterSizeFloat\" holds") != std::string::npos, row.warned)
            << row.set << ": " << text;
    }
}

} // namespace
} // namespace orvane
