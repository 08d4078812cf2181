#include "nodes/KestraStandardSurfaceOverride.h"

#include "maya/MFragmentManager.h"
#include "maya/MViewport2Renderer.h"

#include <cstdlib>
#include <string>

namespace {
const char *const kFragment = "orvaneStandardSurface";
} // namespace

MHWRender::MPxSurfaceShadingNodeOverride *KestraStandardSurfaceOverride::creator(const MObject &node) {
    return new KestraStandardSurfaceOverride(node);
}

KestraStandardSurfaceOverride::KestraStandardSurfaceOverride(const MObject &node)
    : MPxSurfaceShadingNodeOverride(node) {
    MHWRender::MRenderer *renderer = MHWRender::MRenderer::theRenderer(true);
    if (!renderer) return;
    MHWRender::MFragmentManager *fragments = renderer->getFragmentManager();
    if (!fragments) return;
    // Without a fragment folder there is nothing to add and no file to read:
    // a path built from nothing would name a file relative to wherever Maya
    // happens to run.
    const char *folder = std::getenv("FRAGMENT_PATH");
    if (!folder) return;
    fragments->addFragmentPath(folder);
    if (fragments->hasFragment(kFragment)) return;
    fragments->addFragmentGraphFromFile(MString((std::string(folder) + "/orvaneStandardSurfaceFragmentGraph.xml").c_str()));
}

MHWRender::DrawAPI KestraStandardSurfaceOverride::supportedDrawAPIs() const { return MHWRender::kAllDevices; }

MString KestraStandardSurfaceOverride::fragmentName() const { return kFragment; }
