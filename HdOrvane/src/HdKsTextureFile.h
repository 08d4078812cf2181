#pragma once
// What the delegate learns of a texture file while it translates the node
// that names it, before the core loads it: whether the file can be read at
// all (a warning naming the file and the prim when it cannot), and what USD
// takes from the file itself where a stage leaves the choice to it: the
// colour space of "auto" and the wrap modes of "useMetadata". Both come from
// USD's own image readers, as USD's renderers read them; a format those
// readers do not know (the core reads more) gives no answer.

#include <optional>
#include <string>

struct HdKsTextureFile {
    // The file opens (a UDIM name is not looked at: the core finds its
    // tiles).
    bool readable = false;
    // USD's reading of an "auto" colour space: true for sRGB, false for raw;
    // unknown when USD's readers cannot open the file.
    std::optional<bool> srgb;
    // The wrap modes the file's own metadata names, as core mode names
    // ("repeat", "mirror", "clamp", "black"); unknown without metadata.
    std::optional<std::string> wrapU, wrapV;
};

// Looks at the file of texture prim `prim` (the path as the core will
// resolve it); warns, naming both, when it cannot be read.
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
