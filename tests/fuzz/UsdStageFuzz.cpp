// Stage text (".usda"), or a package (".usdz", the bytes of a zip file:
// its root layer and the textures and profiles it names), as orvane-usd
// renders it: opened by USD, handed
// through UsdImaging (the scene indices or the legacy scene delegate, by the
// input's length) to the Hydra delegate, and rendered to convergence at 8 x 8
// pixels, one sample, through one of the stage's cameras (chosen by the
// input's length, so that mutations reach each) or one that frames its
// bound, after the walk that finds what it authors that the renderer does
// not translate. USD's own parser is not under test: text it refuses
// counts as refused. What the delegate must do with anything USD accepts:
// render it without a crash and converge within a bound that no stage of
// this size needs (a hang otherwise), with a picture of the film's size.
//
// The prebuilt OpenUSD is built with g++, so the sanitizer build (clang)
// leaves the Hydra parts, and this target, out: it runs its seeds and
// regressions in the checked build, and under scripts/fuzz-mutate.sh, a
// mutation driver of its own (FuzzMutate.cpp), for a bounded time. Stages
// that UsdImaging itself cannot take (StageChecks.h) count as refused, as
// orvane-usd refuses them; blend shapes USD's deformer cannot apply are left
// out of the stage, as orvane-usd leaves them out.
#include "fuzz/FuzzTarget.h"

#include "DetachedWork.h"
#include "HdKsPluginInfo.h"
#include "HydraClient.h"
#include "StageChecks.h"
#include "StageFraming.h"
#include "UntranslatedAttributes.h"

#include <orvane/compute/Tasks.h>

#include <pxr/base/tf/diagnosticMgr.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/camera.h>

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::fuzz {

namespace {

// Larger texts are refused only to keep one run fast.
constexpr size_t kMaxText = size_t{1} << 20;
constexpr uint32_t kFilm = 8;
// Executions of the render task, 1 ms apart, before the render counts as
// hung: a stage of this size converges within a few hundred.
constexpr uint32_t kMaxExecutions = 20000;

// USD's warnings and status lines about refused text: one per input would
// drown the run's own output. Errors are taken by the input's error mark;
// fatal errors keep USD's own handling (the process ends, a finding).
class QuietDiagnostics : public TfDiagnosticMgr::Delegate {
public:
    void IssueError(const TfError &) override {}
    void IssueFatalError(const TfCallContext &, const std::string &message) override {
        std::fprintf(stderr, "USD fatal error: %s\n", message.c_str());
        std::abort();
    }
    void IssueStatus(const TfStatus &) override {}
    void IssueWarning(const TfWarning &) override {}
};

void SetUp() {
    static QuietDiagnostics quiet;
    TfDiagnosticMgr::GetInstance().AddDelegate(&quiet);
    compute::set_thread_limit(1);
    // The process ends as orvane-usd does (DetachedWork.h): USD's waiter
    // thread must not be inside the task library when that is torn down.
    // The status of exit() is kept; the work folder, which the skipped
    // static destructors would remove, is removed here.
    on_exit(
        [](int status, void *) {
            std::error_code ignored;
            std::filesystem::remove_all(WorkFolder(), ignored);
            usd::ExitAfterUsd(status);
        },
        nullptr);
}

// The camera of the stage rendered through: one of its cameras by the
// input's length (its parity chooses the population), none without one.
SdfPath ChosenCamera(const UsdStageRefPtr &stage, size_t size) {
    std::vector<SdfPath> cameras;
    for (const UsdPrim &prim : stage->Traverse())
        if (prim.IsA<UsdGeomCamera>()) cameras.push_back(prim.GetPath());
    return cameras.empty() ? SdfPath() : cameras[(size / 2) % cameras.size()];
}

// A zip file's first local header: the bytes of a package.
bool IsPackage(const uint8_t *data, size_t size) {
    return size >= 4 && data[0] == 'P' && data[1] == 'K' && data[2] == 3 && data[3] == 4;
}

// The file a package input was written to, removed with it.
struct PackageFile {
    std::string path;
    ~PackageFile() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove(path, ignored);
    }
};

} // namespace

bool FuzzOne(const uint8_t *data, size_t size) {
    static std::once_flag once;
    std::call_once(once, SetUp);
    if (size > kMaxText) return false;

    // Outlives the stage that reads it.
    PackageFile package;
    UsdStageRefPtr stage;
    {
        TfErrorMark mark;
        if (IsPackage(data, size)) {
            // A package is opened as a file; each input is a file of its own
            // name, so that no layer USD holds from an earlier one stands in
            // for it.
            static uint64_t count = 0;
            package.path = WriteInputFile("stage" + std::to_string(count++) + ".usdz", data, size);
            stage = UsdStage::Open(package.path);
        } else {
            const SdfLayerRefPtr layer = SdfLayer::CreateAnonymous(".usda");
            if (layer->ImportFromString(std::string(reinterpret_cast<const char *>(data), size)))
                stage = UsdStage::Open(layer);
        }
        mark.Clear();
    }
    if (!stage) return false;
    const usd::Population population = size % 2 ? usd::Population::SceneIndices : usd::Population::LegacyDelegate;
    const UsdTimeCode time =
        stage->HasAuthoredTimeCodeRange() ? UsdTimeCode(stage->GetStartTimeCode()) : UsdTimeCode::EarliestTime();
    // UsdImaging's own faults end the process; a host refuses such stages.
    if (!usd::UsdImagingCannotTake(stage, time, population).empty()) return false;
    // Blend shapes USD's deformer cannot apply are left out, as orvane-usd
    // leaves them out, each with a warning naming its prim.
    for (const std::string &warning : usd::LeaveOutBlendShapesThatCannotApply(stage, {time}))
        FUZZ_CHECK(warning.rfind("/", 0) == 0 && warning.find(": the blend shape \"") != std::string::npos);
    // What the stage authors that the renderer does not translate is found
    // as orvane-usd finds it, and every warning names its prim.
    for (const usd::UntranslatedUse &use : usd::FindUntranslatedAttributes(stage, population))
        FUZZ_CHECK(use.prims > 0 && usd::UntranslatedWarning(use).rfind(use.prim + ": ", 0) == 0);

    TfErrorMark mark;
    SdfPath camera = ChosenCamera(stage, size);
    if (camera.IsEmpty()) camera = usd::DefineFramingCamera(stage, {time}, 1.0);

    usd::HydraClientOptions options;
    options.population = population;
    options.pluginFolders = {HdKsPluginInfoFolder()};
    options.time = time;
    options.settings[TfToken("sampleCount")] = VtValue(0); // 2^0: one sample
    bool converged = false;
    {
        usd::HydraClient client(stage, options);
        FUZZ_CHECK(client.Valid());
        client.SetCamera(camera);
        client.SetFilmSize(kFilm, kFilm);
        HdRenderBuffer *color = client.AddAov(TfToken("color"));
        FUZZ_CHECK(color != nullptr);
        converged = client.RenderToConvergence(kMaxExecutions, 1);
        if (!converged) std::fprintf(stderr, "the render did not converge after %u executions\n", kMaxExecutions);
        FUZZ_CHECK(converged);
        FUZZ_CHECK(usd::HydraClient::ReadPixels(*color).size() == size_t{kFilm} * kFilm);
    }
    mark.Clear();
    return converged;
}

} // namespace orvane::fuzz
