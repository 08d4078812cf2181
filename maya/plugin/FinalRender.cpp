// One final frame from start to end on Maya's main thread: device, render
// core, scene translation, build, sampling (tiled above 2048 pixels), every
// AOV downloaded into `aovs`, the beauty shown in the Render View.

#include "plugin/AOVCommands.h"
#include "plugin/FinalRender.h"
#include "plugin/KestraMayaController.h"
#include "plugin/PluginState.h"
#include "translator/SceneDelegate.h"
#include "utility/Utility.h"

#include "RenderCore/PostProcessor.h"
#include "Scene/Scene.h"

#include "maya/MAnimControl.h"
#include "maya/MGlobal.h"
#include "maya/MRenderView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace orvane;

namespace {

// The result may be a null plug when the node or attribute is missing; each caller tests isNull
// and falls back to a default.
MPlug Global(const char *attribute) { return utility::getAttribute(GLOBAL_NODE, attribute); }

std::string Seconds(std::chrono::steady_clock::time_point since) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count();
    char text[32];
    // The division by 1000 drops to whole microseconds before the conversion to float: 1500000000
    // ns becomes 1500000 and prints as "1.500000".
    std::snprintf(text, sizeof text, "%f", static_cast<float>(ns / 1000) / 1000000.0f);
    return text;
}

void Log(const std::string &text) { RenderCore::LogMessage(text); }

// Appends the buffer of core AOV `name` at position `i`; returns whether it
// is the beauty.
bool PrepareAOV(const std::string &name, int i, Scene &scene) {
    AOV_Buffer b;
    // The stored name is the display form, while the tests for the cryptomatte layers further down
    // compare the core's own name.
    b.name = AOVDisplayName(name);
    const bool beauty = b.name == "beauty";
    // The beauty is stored with an empty name, and the EXR export passes that on as its layer
    // name. Code that looks for the beauty must therefore use its position, which is why this
    // function reports it.
    if (beauty) b.name.clear();
    // The id equals the position in `aovs`, and it is what the switch and get commands look up.
    b.id = i;
    b.width = imageWidth;
    b.height = imageHeight;
    // The storage is sized here because DownloadPixels and the tile copies write into it without
    // growing it.
    b.pixels.assign(b.width * b.height * 4, 0.0f);
    // Filling cryptoName marks the layer as cryptomatte for the export, which then keeps it at 32
    // bits and writes the manifest.
    if (name == "crypto_prim") {
        b.cryptoName = name;
        b.manifest = scene.GetPrimManifest();
    } else if (name == "crypto_mat") {
        b.cryptoName = name;
        b.manifest = scene.GetMaterialManifest();
    }
    aovs.push_back(std::move(b));
    return beauty;
}

} // namespace

// As an example, "diffuse_d_*" turns into "diffuse_direct_*" and then "diffuse_direct"; a name
// without these parts, such as "albedo", is returned unchanged.
std::string AOVDisplayName(const std::string &coreName) {
    std::string n = coreName;
    utility::StringReplaceAll(n, "_d", "_direct");
    utility::StringReplaceAll(n, "_i", "_indirect");
    utility::StringReplaceAll(n, "_*", "");
    return n;
}

void PrintCurrentFrame() {
    int isGui = 0;
    // Declaring the global in the same script lets this run when nobody has set it, in which case
    // it reads 0. Plug-in loading sets it to 1 when Maya was started with the "-A" option.
    MGlobal::executeCommand("global int $gOrvaneIsGui; $isGui = $gOrvaneIsGui;", isGui, false, false);
    if (isGui == 0 && MGlobal::mayaState() == MGlobal::kBatch) return;
    const int frame = static_cast<int>(MAnimControl::currentTime().value());
    const std::string line = "Rendered frame " + std::to_string(frame);
    if (commandPort == 0) {
        MGlobal::displayInfo(MString(("[Orvane] " + line).c_str()));
        return;
    }
    // The text passes through three readers. The four backslashes before the n in the tail become
    // two when MEL reads its string and one when Python reads the bytes literal, so the receiving
    // port sees an ordinary newline escape in its print call.
    const std::string head = R"x(python("import socket; s=socket.socket(); s.connect(('127.0.0.1',)x" +
                             std::to_string(commandPort) + R"x()); s.send(b'print(\"[Orvane] )x";
    const std::string tail = R"x(\\\\n\")'); s.close()"))x";
    MGlobal::executeCommand(MString((head + line + tail).c_str()), false, false);
}

// Renders in a fixed order: settings, scene, build, sizing, kernel compilation, sampling,
// download. The core lives only as long as this call, while `aovs` stays filled for the commands
// that show or export the result.
MStatus KestraMayaController::updateRenderViewDefault() {
    // This test comes before any state is touched, so a rejected size leaves the buffers of the
    // last render in place. A zero size would also give no tiles to render.
    if (imageWidth == 0 || imageHeight == 0) {
        MGlobal::displayWarning(MString(("Cannot render an image of " + std::to_string(imageWidth) + " x " +
                                        std::to_string(imageHeight) + " pixels.").c_str()));
        return MStatus::kSuccess;
    }
    // The interactive viewer is held off while the frame renders. The disable is lifted near the
    // end; its IPR mode is not switched back on here.
    if (global.glimpse) {
        global.glimpse->SetIPR(false);
        global.glimpse->SetDisable(true);
    }
    Log("initializing orvane.");
    progress = 0.0f;

    MPlug backendPlug = Global("backendType");
    int64_t b = BackendIndex(backendPlug.isNull() ? 0 : backendPlug.asInt64());
    MPlug motionPlug = Global("motionBlur");
    const bool motionBlurPlug = !motionPlug.isNull() && motionPlug.asBool();
    std::string backend;
    // Backend 0 is replaced by 1, "cuda", when motion blur is on. Index 3 has its own name and
    // also picks the core made below and the additional settings it is given.
    if (b == 0 && motionBlurPlug) {
        b = 1;
        backend = "cuda";
    } else if (b == 3) {
        backend = "fallback";
    } else {
        backend = backends[b];
    }
    RenderCore::Initialize("", backend, -1);
    aovs.clear();
    imageBuffer.clear(); // the next "kestraGetAOV" converts the new buffers
    // The old core is released before the new one is made; a plain assignment would build the new
    // one first and hold both at once.
    global.core.reset();
    MPlug integratorPlug = Global("integratorType");
    const auto integrator = static_cast<INTEGRATOR_TYPE>(integratorPlug.isNull() ? 0 : integratorPlug.asInt64());
    global.core = MakeRenderCore(integrator, b == 3);
    RenderCore &core = *global.core;
    RenderSettings &settings = core.GetRenderSettingInterface();
    bool textureCompression = false;
    std::vector<std::string> aovNames;
    // Texture compression, the AOV list and the motion blur setting used below all come from this
    // call, so it has to precede them.
    orvane_maya::SceneDelegate::ReadRenderSettings(true, settings, textureCompression, aovNames);
    RenderCore::SetLogLevel(4);
    MPlug samplePlug = Global("sampleCount");
    const int sampleExponent = samplePlug.isNull() ? 8 : samplePlug.asInt();
    // The attribute holds an exponent: 8, also the default, gives 256 samples, and 10 gives 1024.
    // The mask keeps the shift within 0 to 31, since a larger one is undefined for 32 bits.
    const uint32_t spp = 1u << (static_cast<uint32_t>(sampleExponent) & 31u);
    Scene &scene = *core.GetScene();
    scene.SetTextureCompression(textureCompression);

    orvane_maya::SceneDelegate delegate(&scene, false);
    // The motion vector AOV needs motion in the scene even when motion blur itself is off.
    bool motion = settings.getBool("motionBlur", false);
    for (const std::string &n : aovNames)
        if (n == "motion_vector") motion = true;
    const auto t0 = std::chrono::steady_clock::now();
    delegate.FillEmptyScene(renderCamera, motion, settings.getBool("originateCamera", false));
    PostProcessor processor;
    delegate.ParsePostProcessor(&processor);
    // The core is given the address of a local object, so the pointer is cleared before this
    // function returns.
    core.SetProgressiveProcessor(&processor);
    // The AOVs must be set before Resize, which is when the core builds its table of them.
    core.SetAOVs(aovNames);
    delegate.ParseOrvaneSceneproxy();
    Log("width:" + std::to_string(imageWidth) + " height:" + std::to_string(imageHeight));
    if (b == 3) {
        settings.setBool("sync", true);
        // This setting takes the exponent, for example 8, and not the 256 samples it stands for.
        settings.setInt("sample_count", sampleExponent);
        settings.setInt("width", static_cast<int>(imageWidth));
        settings.setInt("height", static_cast<int>(imageHeight));
    }
    // Without a render editor the Render View calls are skipped. Once startRender has been called,
    // each path below must reach endRender.
    const bool editor = MRenderView::doesRenderEditorExist();
    if (editor) MRenderView::startRender(imageWidth, imageHeight, false, true);
    core.SetCamera(static_cast<const CameraParameters *>(&delegate.camera));
    Log("Totally took " + Seconds(t0) + " seconds to load scene.");

    Log("build resource on device...");
    const auto t1 = std::chrono::steady_clock::now();
    const BuildResult built = core.FullyRebuild();
    // A failed build does not stop the frame: the assets that did not fit are listed in a warning
    // and rendering goes on.
    if (!built.success) {
        std::string text = "faild to fully build the scene on device. the following assets fail to be built due "
                           "to insufficient memory:\n";
        for (const std::string &name : built.failedAssets) text += name + "\n";
        MGlobal::displayWarning(MString(text.c_str()));
    }
    Log("Totally took " + Seconds(t1) + " seconds to build resource on device.");

    // Adding 2047 and shifting by 11 divides by 2048 and rounds up: 2048 pixels need one tile,
    // 2049 need two.
    const uint32_t tx = (imageWidth + 2047u) >> 11, ty = (imageHeight + 2047u) >> 11;
    // There are at least as many columns as rows: 1920 x 5000 gives tx 1 and ty 3, hence 3 x 3
    // tiles of 640 x 1667.
    const uint32_t columns = std::max(tx, ty), rows = ty;
    size_t beauty = 0;
    const int frameNumber = static_cast<int>(MAnimControl::currentTime().value());
    // Both paths call this after sizing the core and before starting their sampling clock, so
    // compile time is logged apart from render time.
    const auto compile = [&] {
        Log("compiling kernels for rendering...");
        const auto tc = std::chrono::steady_clock::now();
        core.IsSamplingReady(true);
        Log("Totally took " + Seconds(tc) + " seconds to compile.");
        Log("[Orvane] Render frame " + std::to_string(frameNumber) + " start");
    };
    if (columns == 1 && rows == 1) {
        core.Resize(imageWidth, imageHeight);
        // The frame holds the left, lower, right and upper edges as fractions of the image. It
        // covers one quarter while the kernels compile, and the whole image is set before
        // sampling. Each change needs another SetCamera call to reach the core.
        delegate.camera.frame = compute::float4{0.5f, 0.5f, 1.0f, 1.0f};
        core.SetCamera(static_cast<const CameraParameters *>(&delegate.camera));
        settings.setFloat("targetRatio", 0.0f);
        compile();
        const auto ts = std::chrono::steady_clock::now();
        delegate.camera.frame = compute::float4{0.0f, 0.0f, 1.0f, 1.0f};
        core.SetCamera(static_cast<const CameraParameters *>(&delegate.camera));
        core.Sample(spp, spp);
        Log("rendering with " + std::to_string(spp) + " samples finished after " + Seconds(ts) + " seconds");
        Log("[Orvane] Render frame " + std::to_string(frameNumber) + " finish");
        aovs.clear();
        // The requested list is overwritten with the core's own names. Buffers are appended in
        // that order, so aovNames[i] and aovs[i] belong together.
        core.GetAOVNames(aovNames);
        for (size_t i = 0; i < aovNames.size(); ++i) {
            if (PrepareAOV(aovNames[i], static_cast<int>(i), scene)) beauty = i;
            core.DownloadPixels(aovs.back().pixels.data(), aovNames[i]);
        }
        Log("all aovs prepared.");
    } else {
        Log("rendering oversized image, will be split into tiles...");
        // The core builds its AOV table when it is sized: the tile size is
        // set before the names are asked for.
        const uint32_t tw = (imageWidth - 1 + columns) / columns, th = (imageHeight - 1 + rows) / rows;
        // Both tile sizes are rounded up so that the grid reaches the far edges: 5000 x 3000 gives
        // 3 columns and 2 rows of 1667 x 1500.
        core.Resize(tw, th);
        aovs.clear();
        core.GetAOVNames(aovNames);
        for (size_t i = 0; i < aovNames.size(); ++i)
            if (PrepareAOV(aovNames[i], static_cast<int>(i), scene)) beauty = i;
        Log("all aovs prepared.");
        // A tile's own proportions differ from the picture's: 4096 x 2048 is cut into two square
        // tiles, yet the ratio passed here is 2.
        settings.setFloat("targetRatio", static_cast<float>(imageWidth) / static_cast<float>(imageHeight));
        compile();
        const auto ts = std::chrono::steady_clock::now();
        // One scratch buffer of full tile size serves every tile and every AOV, as each download
        // is copied out before the next.
        std::vector<float> tile(size_t{tw} * th * 4, 0.0f);
        for (uint32_t c = 0; c < columns; ++c)
            for (uint32_t r = 0; r < rows; ++r) {
                // For a 4 x 5000 image there are 3 columns of 2 pixels, so the third starts at x0
                // = 4 and is skipped.
                const uint32_t x0 = c * tw, y0 = r * th;
                // A column past the image's right edge (a narrow, very tall
                // image) covers no pixel: it is not sampled.
                if (x0 >= imageWidth || y0 >= imageHeight) continue;
                const uint32_t x1 = std::min(imageWidth, x0 + tw), y1 = std::min(imageHeight, y0 + th);
                // For 5000 x 3000, the tile in column 1, row 1 gets 0.3334, 0.5, 0.6668 and 1.0.
                delegate.camera.frame =
                    compute::float4{static_cast<float>(x0) / imageWidth, static_cast<float>(y0) / imageHeight,
                                    static_cast<float>(x1) / imageWidth, static_cast<float>(y1) / imageHeight};
                core.SetCamera(static_cast<const CameraParameters *>(&delegate.camera));
                core.Sample(spp, spp);
                for (size_t k = 0; k < aovNames.size(); ++k) {
                    core.DownloadPixels(tile.data(), aovNames[k]);
                    // Rows lie tw pixels apart in the tile but imageWidth apart in the image.
                    // Copying x1 - x0 pixels per row keeps a tile at the right edge from spilling
                    // into the next image row.
                    for (uint32_t y = y0; y < y1; ++y)
                        std::copy_n(tile.begin() + size_t{y - y0} * tw * 4, size_t{x1 - x0} * 4,
                                    aovs[k].pixels.begin() + (size_t{y} * imageWidth + x0) * 4);
                }
            }
        Log("rendering with " + std::to_string(spp) + " samples finished after " + Seconds(ts) + " seconds");
        Log("[Orvane] Render frame " + std::to_string(frameNumber) + " finish");
    }

    PrintCurrentFrame();
    if (editor && !aovs.empty()) {
        // This converts the first buffer ahead of time and makes it the current one for
        // "kestraGetAOV". The Render View gets the beauty's floats, or the first buffer when no
        // AOV is the beauty.
        UpdateImageBuffer(0);
        MRenderView::updatePixels(0, imageWidth - 1, 0, imageHeight - 1,
                                  reinterpret_cast<RV_PIXEL *>(aovs[beauty].pixels.data()), true, 0, nullptr);
        MRenderView::refresh(0, imageWidth - 1, 0, imageHeight - 1);
        MRenderView::endRender();
    } else if (editor) {
        MRenderView::endRender();
    }
    if (global.glimpse) global.glimpse->SetDisable(false);
    // The processor goes out of scope on return, so the core must let go of it first. The pixels
    // were already downloaded, so `aovs` does not depend on the core destroyed next.
    core.SetProgressiveProcessor(nullptr);
    global.core.reset();
    return MStatus::kSuccess;
}
