// The fake's viewport renderer, fragment manager, draw registry, swatch
// registry and images.

#include "State.h"

#include "maya/MDrawRegistry.h"
#include "maya/MImage.h"
#include "maya/MFragmentManager.h"
#include "maya/MViewport2Renderer.h"
#include "maya/MSwatchRenderRegister.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace fakemaya;

namespace MHWRender {

MPxShadingNodeOverride::~MPxShadingNodeOverride() = default;

void MFragmentManager::addFragmentPath(const MString &path) {
    Check("MFragmentManager::addFragmentPath");
    S().fragments.paths.push_back(path.str());
}
// Matches the exact name against one list, which holds both the names addFragmentGraphFromFile
// read from files and those a test put in with AddFragment.
bool MFragmentManager::hasFragment(const MString &name) const {
    const auto &f = S().fragments.fragments;
    return std::find(f.begin(), f.end(), name.str()) != f.end();
}
MString MFragmentManager::addFragmentGraphFromFile(const MString &path) {
    Check("MFragmentManager::addFragmentGraphFromFile");
    // Recorded before the file is opened, so a path that cannot be read still shows in filesRead.
    // The path is opened as given; the paths from addFragmentPath are not searched.
    S().fragments.filesRead.push_back(path.str());
    std::ifstream in(path.str());
    if (!in) return MString();
    std::stringstream text;
    text << in.rdbuf();
    // The graph's name: the first name="..." of the file.
    const std::string content = text.str();
    // The 6 below is the length of name=" with its quote. For <g name="abc"> the match is at 3 and
    // the closing quote at 12, so the name is the 3 characters from 9. Without a match or a
    // closing quote the result is an empty string and no fragment is added.
    const auto at = content.find("name=\"");
    if (at == std::string::npos) return MString();
    const auto end = content.find('"', at + 6);
    if (end == std::string::npos) return MString();
    const std::string name = content.substr(at + 6, end - at - 6);
    S().fragments.fragments.push_back(name);
    return MString(name);
}

MRenderer *MRenderer::theRenderer(bool) {
    Check("MRenderer::theRenderer");
    static MRenderer renderer;
    // The flag is read on each call, so SetViewportRenderer(false) makes the next call return null
    // although the static object lives on.
    return S().viewportRenderer ? &renderer : nullptr;
}
MFragmentManager *MRenderer::getFragmentManager() const {
    static MFragmentManager manager;
    return &manager;
}

MStatus MDrawRegistry::registerSurfaceShadingNodeOverrideCreator(const MString &classification,
                                                                 const MString &registrant,
                                                                 SurfaceShadingNodeOverrideCreator creator) {
    Check("MDrawRegistry::registerSurfaceShadingNodeOverrideCreator");
    // Classification and registrant together form the key: a second registrant may share a
    // classification, but repeating a pair fails and keeps the first creator.
    for (const auto &[c, r, f] : S().drawOverrides)
        if (c == classification.str() && r == registrant.str()) return MStatus::kFailure;
    // The creator is stored as an untyped pointer, so CreateDrawOverride must cast it back to
    // exactly this function type before calling it.
    S().drawOverrides.emplace_back(classification.str(), registrant.str(), reinterpret_cast<void *>(creator));
    return MStatus::kSuccess;
}
MStatus MDrawRegistry::deregisterSurfaceShadingNodeOverrideCreator(const MString &classification,
                                                                   const MString &registrant) {
    Check("MDrawRegistry::deregisterSurfaceShadingNodeOverrideCreator");
    auto &o = S().drawOverrides;
    const auto it = std::find_if(o.begin(), o.end(), [&](const auto &e) {
        return std::get<0>(e) == classification.str() && std::get<1>(e) == registrant.str();
    });
    // Erasing one entry is enough, since registration keeps each pair unique.
    if (it == o.end()) return MStatus::kFailure;
    o.erase(it);
    return MStatus::kSuccess;
}

} // namespace MHWRender

MSwatchRenderBase::~MSwatchRenderBase() = default;

MStatus MSwatchRenderRegister::registerSwatchRender(MString name, SwatchRenderCreatorFnPtr creator) {
    Check("MSwatchRenderRegister::registerSwatchRender");
    // A taken name is refused, not overwritten; it must be unregistered first.
    if (!creator || S().swatches.count(name.str())) return MStatus::kFailure;
    S().swatches[name.str()] = reinterpret_cast<void *>(creator);
    return MStatus::kSuccess;
}
MStatus MSwatchRenderRegister::unregisterSwatchRender(MString name) {
    Check("MSwatchRenderRegister::unregisterSwatchRender");
    return S().swatches.erase(name.str()) ? MStatus::kSuccess : MStatus::kFailure;
}

MStatus MImage::create(unsigned w, unsigned h, unsigned c, MPixelType t) {
    width = w;
    height = h;
    channels = c;
    type = t;
    // Widening w first keeps the whole product in size_t. A 2 x 2 image of 4 channels takes 64
    // bytes as kFloat and 16 otherwise. assign also zeroes what an earlier create left.
    bytes.assign(size_t(w) * h * c * (t == kFloat ? 4 : 1), 0);
    ++created;
    return MStatus::kSuccess;
}
MStatus MImage::getSize(unsigned &w, unsigned &h) const {
    w = width;
    h = height;
    return MStatus::kSuccess;
}
// Bytes per pixel, not per channel: 4 float channels give 16.
unsigned MImage::depth() const { return type == kUnknown ? 0u : channels * (type == kFloat ? 4u : 1u); }

namespace fakemaya {

void SetViewportRenderer(bool exists) { S().viewportRenderer = exists; }
// A reference to the live record, so later registrations show through it.
const FragmentRecord &Fragments() { return S().fragments; }
void AddFragment(const std::string &name) { S().fragments.fragments.push_back(name); }
std::vector<std::pair<std::string, std::string>> DrawOverrides() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto &[c, r, f] : S().drawOverrides) out.emplace_back(c, r);
    return out;
}
MHWRender::MPxSurfaceShadingNodeOverride *CreateDrawOverride(const std::string &classification, const MObject &node) {
    // With several registrants for one classification, the earliest registered still present wins.
    for (const auto &[c, r, f] : S().drawOverrides)
        if (c == classification)
            return reinterpret_cast<MHWRender::MDrawRegistry::SurfaceShadingNodeOverrideCreator>(f)(node);
    return nullptr;
}
std::vector<std::string> SwatchRenderers() {
    std::vector<std::string> out;
    // The map yields names in sorted order, not in order of registration.
    for (const auto &[name, f] : S().swatches) out.push_back(name);
    return out;
}
MSwatchRenderBase *CreateSwatch(const std::string &name, int resolution) {
    auto it = S().swatches.find(name);
    if (it == S().swatches.end()) return nullptr;
    // The creator gets two default-constructed objects, so only the resolution carries
    // information.
    return reinterpret_cast<MSwatchRenderRegister::SwatchRenderCreatorFnPtr>(it->second)(MObject(), MObject(),
                                                                                         resolution);
}

} // namespace fakemaya
