#pragma once
// What the delegate learns of a texture file while it translates the node
// that names it, before the core loads it: whether the file can be read at
// all (a warning naming the file and the prim when it cannot), and what USD
// takes from the file itself where a stage leaves the choice to it: the
// colour space of "auto" and the wrap modes of "useMetadata". Both come from
// USD's own image readers, as USD's renderers read them; a format those
// readers do not know (the core reads more) gives no answer.
//
// A member of a package (a ".usdz" file's "pkg.usdz[textures/a.png]") is a
// file no folder holds: the delegate reads it through USD's asset resolver,
// as USD reads it, and hands its bytes to the core, whose readers decode
// them as they would the file (images of every format, IES profiles). The
// same rules and the same warnings hold for it as for a file; its colour
// space of "auto" follows USD's rule from the image's own header (USD's
// readers cannot read every format from a package).

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
class NodeGraph;
class Scene;
struct TextureBytes;
} // namespace orvane

struct HdKsTextureFile {
    // The file opens; for a UDIM name, the core finds a tile of it (the
    // tiles themselves are not looked at).
    bool readable = false;
    // USD's reading of an "auto" colour space: true for sRGB, false for raw;
    // unknown when USD's readers cannot open the file.
    std::optional<bool> srgb;
    // The wrap modes the file's own metadata names, as core mode names
    // ("repeat", "mirror", "clamp", "black"); unknown without metadata.
    std::optional<std::string> wrapU, wrapV;
};

// Looks at the file of texture prim `prim` (the path as the core will
// resolve it); warns, naming both, when it cannot be read, or for a UDIM
// name when the core finds none of its tiles.
HdKsTextureFile InspectTextureFile(const std::string &path, const std::string &prim);

// The colour space a texture file is read in, as a core "space" name, by the
// one rule USD applies to every texture it reads (a UsdUVTexture's, a dome's,
// a rect light's): a UsdUVTexture's sourceColorSpace when it names one
// ("raw" or "sRGB"; empty or "auto" pass on), else the colour space the file
// input's metadata names (`metadata`, as the "colorSpace:" parameter of the
// input carries it: "raw", "sRGB", "linear" or "ACEScg" in any of their
// usual spellings; another name passes on), else USD's reading of the file
// (8-bit images of three or four channels are sRGB, the rest raw). Empty
// where USD's readers cannot open the file: the core's "auto" decides.
std::string TextureColorSpace(const std::string &sourceColorSpace, const std::string &metadata,
                              const HdKsTextureFile &file);

// Whether `path` names a member of a package, which only USD's asset
// resolver reads.
bool IsPackagedAsset(const std::string &path);

// The bytes of the package member at `path`, read through USD's asset
// resolver; null for a path that names no member or one that cannot be read.
std::shared_ptr<const orvane::TextureBytes> ReadPackagedAsset(const std::string &path);

// Hands `scene` (none: nothing) the contents of every package member among
// the textures and profiles `graph` loads, before the core loads them;
// other paths, and members the scene holds already, are left alone. A
// member that cannot be read is left to the core too, which then warns of
// it as of a file it cannot read.
void ProvidePackagedTextures(orvane::Scene *scene, const orvane::NodeGraph &graph);
