// The render settings as a host and "renderer.ini" hold them: a value of the
// wrong kind for any key read at start-up, preparation or rebuild is a
// warning naming the key, the file and the type, and the default is used;
// every key the preparation reads makes the next IsSamplingReady prepare
// again when it alone changes, whichever setter changed it; and a host that
// changes keys on its own thread while a preparation runs does not race it
// (the thread-sanitizer build runs these tests too).
#include "RenderCore/Support/RenderCoreFixture.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include "Internal/RenderSettingNames.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace orvane::test {
namespace {

class SettingsReadiness : public RenderCoreTest {
protected:
    // The options of the last compilation.
    IntegratorOptions Compiled() {
        std::lock_guard lock{mutex};
        return compiled;
    }
    void RecordCompiles() {
        factory.log->onCompile = [this](const IntegratorOptions &o) {
            std::lock_guard lock{mutex};
            compiled = o;
        };
    }

    std::mutex mutex;
    IntegratorOptions compiled;
};

void WaitIdle(RenderCore &core) {
    for (int i = 0; i < 10000 && core.Busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(core.Busy());
}

// The keys of the key/value part among the settings a host may set by name
// (the others are typed fields): setting one changes the document.
std::set<std::string> DocumentKeys() {
    std::set<std::string> keys;
    for (const RenderSettingName &n : RenderSettingNames()) {
        RenderSettings s;
        const std::string before = s.serialize();
        const char *value = n.kind == RenderSettingKind::Bool    ? "true"
                            : n.kind == RenderSettingKind::Int   ? "1"
                            : n.kind == RenderSettingKind::Float ? "0.5"
                                                                 : "";
        std::string text = value;
        if (n.kind == RenderSettingKind::String) {
            const std::string choices = n.choices;
            text = choices.empty() ? "x" : choices.substr(choices.rfind('|') + 1);
        }
        SetRenderSetting(s, n.name, text);
        if (s.serialize() != before) keys.insert(n.name);
    }
    return keys;
}

// A value of another kind than the key's for each key the core reads at
// start-up (shader settings), in the AOV build, in the full rebuild and in
// the preparation; `setup` holds further lines the read needs.
struct WrongKind {
    const char *key;
    const char *value; // as a "renderer.ini" value
    const char *expected;
    const char *setup = "";
    std::function<void(const IntegratorOptions &)> check = [](const IntegratorOptions &) {};
};

const std::vector<WrongKind> &WrongKinds() {
    static const std::vector<WrongKind> rows = {
        {"jit", "1", "true or false"},
        {"time", "now", "a number"},
        {"QVM_COMP", "2", "true or false"},
        {"motionBlur", "yes", "true or false", "", [](const IntegratorOptions &o) { EXPECT_FALSE(o.motionBlur); }},
        {"linearCurve", "1.5", "true or false"},
        {"adaptiveSampling", "on", "true or false", "",
         [](const IntegratorOptions &o) { EXPECT_FALSE(o.adaptiveSampling); }},
        {"minimumSample", "many", "a number", "adaptiveSampling = true\n",
         [](const IntegratorOptions &o) { EXPECT_EQ(o.minimumSample, 256); }},
        {"errorThreshold", "small", "a number", "adaptiveSampling = true\n",
         [](const IntegratorOptions &o) { EXPECT_FLOAT_EQ(o.errorThreshold, 0.01f); }},
        {"ArnoldStyle", "0", "true or false", "", [](const IntegratorOptions &o) { EXPECT_FALSE(o.arnoldStyle); }},
        {"CameraType", "3", "text", "", [](const IntegratorOptions &o) { EXPECT_EQ(o.cameraType, ""); }},
        {"targetRatio", "wide", "a number", "", [](const IntegratorOptions &o) { EXPECT_EQ(o.targetRatio, 0.0f); }},
        {"SurfaceEvaluator", "true", "text", "", [](const IntegratorOptions &o) { EXPECT_EQ(o.surfaceEvaluator, ""); }},
        {"SubsurfaceWalker", "1", "text", "",
         [](const IntegratorOptions &o) { EXPECT_FALSE(o.guidedSubsurfaceWalker); }},
        {"TracerType", "2.5", "text", "", [](const IntegratorOptions &o) { EXPECT_EQ(o.tracerType, ""); }},
        {"DenoiserX", "1", "true or false"},
        {"seed", "fixed", "a number", "", [](const IntegratorOptions &o) { EXPECT_FALSE(o.seed.has_value()); }},
        {"PhotonMapper", "2", "text", "", [](const IntegratorOptions &o) { EXPECT_EQ(o.photonMapper, ""); }},
        {"photonsPerPass", "many", "a number", "",
         [](const IntegratorOptions &o) { EXPECT_EQ(o.photonsPerPass, 1 << 20); }},
        {"domeLightVisible", "0", "true or false", "",
         [](const IntegratorOptions &o) { EXPECT_TRUE(o.domeLightVisible); }},
        {"lightCandidates", "few", "a number", "", [](const IntegratorOptions &o) { EXPECT_EQ(o.lightCandidates, 0); }},
        {"leanPaths", "2", "true or false", "", [](const IntegratorOptions &o) { EXPECT_TRUE(o.leanPaths); }},
    };
    return rows;
}

// Start-up, AOV build, full rebuild with geometry and the preparation, with
// nothing thrown; the log is what they said.
void StartRebuildAndPrepare(RenderCore &core) {
    {
        auto guard = core.GetScene()->BeginEditing();
        core.GetScene()->AddMesh(MakeMesh("quad", {{-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}}, {4}, {0, 1, 2, 3}));
    }
    EXPECT_TRUE(core.Resize(4, 4));
    EXPECT_TRUE(core.FullyRebuild().success);
    EXPECT_FALSE(core.IsSamplingReady(true));
    EXPECT_TRUE(core.IsSamplingReady(true)) << "prepared with the defaults";
}

TEST_F(SettingsReadiness, WrongKindsAreWarningsNamingKeyFileAndTypeAndTheDefaultIsUsed) {
    RecordCompiles();
    for (const WrongKind &row : WrongKinds()) {
        for (const bool fromFile : {true, false}) {
            SCOPED_TRACE(std::string(row.key) + (fromFile ? " from the file" : " from the host"));
            const std::string line = std::string(row.key) + " = " + row.value + "\n";
            LogCapture log;
            RenderCore *core = nullptr;
            ASSERT_NO_THROW(core = &MakeCore("cuda", std::string("# settings\n") + row.setup +
                                                         (fromFile ? line : std::string("unused = 0\n"))));
            if (!fromFile) {
                // A host stores the value as a settings file would type it.
                RenderSettings &s = core->GetRenderSettingInterface();
                const std::string v = row.value;
                if (v == "true" || v == "false") s.setBool(row.key, v == "true");
                else if (v.find_first_not_of("0123456789") == std::string::npos) s.setInt(row.key, std::stoi(v));
                else if (v.find_first_not_of("0123456789.") == std::string::npos) s.setFloat(row.key, std::stof(v));
                else s.setString(row.key, v);
            }
            ASSERT_NO_THROW(StartRebuildAndPrepare(*core));
            const std::string text = log.Text();
            EXPECT_NE(text.find(std::string("\"") + row.key + "\""), std::string::npos) << text;
            EXPECT_NE(text.find(row.expected), std::string::npos) << text;
            EXPECT_NE(text.find(fromFile ? "renderer.ini, line " : "(set by the host)"), std::string::npos) << text;
            EXPECT_EQ(text.find("preparing the render failed"), std::string::npos) << text;
            row.check(Compiled());
            const ShaderSettings &shader = ShaderNode::Settings();
            EXPECT_FALSE(shader.jit);
            EXPECT_EQ(shader.time, 0.0f);
            EXPECT_FALSE(shader.compensatedDiffuse);
            cores.clear();
        }
    }
}

// The table above reads every key of the key/value part a host may set.
TEST_F(SettingsReadiness, TheWrongKindTableCoversEveryDocumentKey) {
    std::set<std::string> tested;
    for (const WrongKind &row : WrongKinds()) tested.insert(row.key);
    for (const std::string &key : DocumentKeys()) EXPECT_TRUE(tested.count(key)) << key << " is not in the table";
}

// The keys the issue named, changed alone through the setter a host uses:
// the next readiness test prepares again, with the new value.
TEST_F(SettingsReadiness, IntAndStringKeysChangedAlonePrepareAgain) {
    RecordCompiles();
    RenderCore &core = MakeCore("cuda", "adaptiveSampling = true\n");
    core.Resize(4, 4);
    ASSERT_FALSE(core.IsSamplingReady(true));
    ASSERT_TRUE(core.IsSamplingReady(true));
    RenderSettings &s = core.GetRenderSettingInterface();
    struct Row {
        const char *what;
        std::function<void()> change;
        std::function<bool(const IntegratorOptions &)> compiledWithIt;
    };
    const Row rows[] = {
        {"CameraType", [&] { s.setString("CameraType", "Progressive"); },
         [](const IntegratorOptions &o) { return o.cameraType == "Progressive"; }},
        {"SurfaceEvaluator", [&] { s.setString("SurfaceEvaluator", "Guiding"); },
         [](const IntegratorOptions &o) { return o.surfaceEvaluator == "Guiding"; }},
        {"TracerType", [&] { s.setString("TracerType", "VectorField"); },
         [](const IntegratorOptions &o) { return o.tracerType == "VectorField"; }},
        {"SubsurfaceWalker", [&] { s.setString("SubsurfaceWalker", "Guided"); },
         [](const IntegratorOptions &o) { return o.guidedSubsurfaceWalker; }},
        {"minimumSample", [&] { s.setInt("minimumSample", 17); },
         [](const IntegratorOptions &o) { return o.minimumSample == 17; }},
    };
    for (const Row &row : rows) {
        const int before = factory.log->compiles;
        row.change();
        EXPECT_FALSE(core.IsSamplingReady(true)) << row.what;
        EXPECT_EQ(factory.log->compiles, before + 1) << row.what;
        EXPECT_TRUE(row.compiledWithIt(Compiled())) << row.what;
        EXPECT_TRUE(core.IsSamplingReady(true)) << row.what << ": nothing changed since";
    }
}

// Every key of the key/value part, changed alone to another valid value on a
// prepared core, prepares again.
TEST_F(SettingsReadiness, EveryDocumentKeyChangedAlonePreparesAgain) {
    RenderCore &core = MakeCore();
    core.Resize(4, 4);
    ASSERT_FALSE(core.IsSamplingReady(true));
    ASSERT_TRUE(core.IsSamplingReady(true));
    const std::set<std::string> keys = DocumentKeys();
    ASSERT_FALSE(keys.empty());
    for (const RenderSettingName &n : RenderSettingNames()) {
        if (!keys.count(n.name)) continue;
        for (const char *pass : {"first", "second"}) {
            RenderSettings &s = core.GetRenderSettingInterface();
            std::string value;
            const bool first = std::string(pass) == "first";
            switch (n.kind) {
            case RenderSettingKind::Bool: value = first ? "true" : "false"; break;
            case RenderSettingKind::Int: value = first ? "1" : "2"; break;
            case RenderSettingKind::Float: value = first ? "0.5" : "0.25"; break;
            case RenderSettingKind::String: {
                const std::string choices = n.choices;
                value = choices.empty() ? (first ? "x" : "y")
                        : first        ? choices.substr(choices.rfind('|') + 1)
                                       : choices.substr(0, choices.find('|'));
                break;
            }
            }
            SetRenderSetting(s, n.name, value);
            EXPECT_FALSE(core.IsSamplingReady(true)) << n.name << " = " << value;
            EXPECT_TRUE(core.IsSamplingReady(true)) << n.name << " = " << value;
        }
    }
}

// A host thread keeps setting keys while the render core prepares on its own
// thread, again and again: the preparation works on a snapshot taken when it
// starts, and the last change is prepared in the end.
TEST_F(SettingsReadiness, AHostChangingKeysOnItsThreadWhilePreparingDoesNotRace) {
    RecordCompiles();
    RenderCore &core = MakeCore();
    core.Resize(4, 4);
    RenderSettings &s = core.GetRenderSettingInterface();
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < 300; ++i) {
            s.setString("CameraType", i % 2 ? "Progressive" : "Physical");
            s.setString("key" + std::to_string(i % 23), "value"); // inserts into the document
            s.setInt("minimumSample", i);
            s.setBool("ArnoldStyle", i % 3 == 0);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        s.setString("CameraType", "AreaRestir");
        done = true;
    });
    int calls = 0;
    while (!done) {
        core.IsSamplingReady(false);
        ++calls;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    host.join();
    WaitIdle(core);
    bool ready = false;
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) ready = core.IsSamplingReady(true);
    EXPECT_TRUE(ready);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(Compiled().cameraType, "AreaRestir") << "the last change is the one prepared";
}

} // namespace
} // namespace orvane::test
