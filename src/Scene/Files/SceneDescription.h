#pragma once
// Scene description files (".kss") and the payloads of the remote render
// client, in format version 5.
//
// A scene file is a 256-byte header (int32 version 5, then zeros), the scene
// settings (name, force-no-compression, texture-compression and lock bytes),
// then six sections, each a uint64 count followed by that many records:
// meshes, curves, lights with their node graphs, surface materials with their
// node graphs, textures with their pixels, cameras. Points, volumes, volume
// materials, Gaussian splats and sub-scenes are not part of the format. All
// values use the Serde encoding (Serde.h); nothing in the stream describes
// the layout, so the field order below is the format.
//
// What a round trip loses, because the format does not store it (files in the
// field depend on this layout, so it stays): the scene's name, compression
// and lock bytes (the reading scene keeps its own); meshes that are not
// visible (they are not listed for writing); a mesh's displacementOffset and
// cached bounds; a curve's motion and instance transforms; the value of float2
// node parameters (stored by name and type only, so they come back with the
// node type's default); node outputs and animated-parameter sets; texture
// level offsets (rebuilt from type and resolution); the post-process configuration's own key/value map.
//
// A mesh record ends, from version 3 on, with the mesh's subdivision tags
// (SubdivisionTags.h): the boundary, face-varying, creasing and triangle
// rules as one uint8 each (refused beyond their last value), then the crease
// vertex pairs (uint32 list), the crease sharpness values (float list), the
// corner vertices (uint32 list), the corner sharpness values (float list),
// the hole faces (uint32 list) and the names of the linearly interpolated
// primvars (string list). Indices are not checked against the mesh here:
// refinement reports and leaves out what names nothing (Mesh.h).
//
// A curve record ends, from version 4 on, with the curve's basis (Curve.h)
// as one uint8: 0 the default strand spline, 1 linear, 2 Bezier; a value
// beyond 2 is refused naming the curve. No basis takes data beyond the
// points and strand sizes the record already holds.
//
// Versions: 2 is 1 with the image texture node's uv (0, 0) at the image's
// lower-left corner, as every host puts it; version 1 files were written for
// a lookup that read it at the top row, and every "tex2d" node of their
// lights and materials is read with "uv_origin" 1, which keeps that order, so
// that they render as they did. 3 is 2 with the subdivision tags; a mesh of a
// version 1 or 2 file has the default tags, with which every mesh refined
// before them. 4 is 3 with the curve basis; a curve of a version 1 to 3 file
// has the default strand basis, with which such files were always read. 5 is
// 4 with the camera block whole: before it, a camera record left out the
// block's bytes 24 to 31, the film offset (Camera.h), and a camera of such a
// file has none. Readers take all five versions; the writer writes version 5,
// which readers made before it refuse, naming the file's version and theirs.
//
// Reading is all or nothing: a file that is short, holds a count or length
// beyond its data or an unknown version throws SceneFormatError (naming the
// field and byte offset) and leaves the target scene exactly as it was. So
// does a light or material with a value that is not finite (a NaN or an
// infinity), which would reach the picture as NaN: a light's colour,
// intensity, temperature, spot angle, softness, position, direction, up,
// size or multipliers, or a float, float3 or float4 parameter of a node of
// a light's or material's graph; the error names the light or material (and
// the node and parameter). A light's spare value and vector, which nothing
// renders, are kept as stored. Cameras are checked where the render core
// takes them (RenderCore::SetCamera); the points and transforms of meshes
// and curves are not checked here.

#include "Internal/Configuration.h"
#include "Scene/Files/DataStream.h"
#include "Scene/Files/SceneFormatError.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class Scene;
class RenderSettings;

// The render-settings payload: the key/value map (sent as its JSON text)
// followed by the typed fields of the render settings, in this order and
// with these defaults. The remote client and node exchange it; the
// RenderSettings overloads of SceneDescription convert to and from it.
struct RenderSettingsRecord {
    Configuration settings;
    int32_t filterType = 1;
    int32_t lightSamplerType = 0;
    float filterSizeFloat = 1.0f;
    float shadowBias = 1e-4f;
    int32_t depth = 3;
    bool useACEScg = false;
    float aoDistance = 1.0f;
    float glossyFilter = 1.0f;
    float directClamp = 0.0f;
    float indirectClamp = 10.0f;
    bool fog = false;
    float fogDensity = 0.2f;
    float fogPhase = 0.0f;
    int32_t resourceOptimization = 0;
    int32_t photonRange = 200;
    bool photonUseGuide = true;
    uint8_t sampler = 0; // 1: the integrators' second sampler is PCG32
    int32_t dataFormat = 32;
    // Of the post-process configuration only these travel; its own
    // key/value map does not.
    bool denoise = false;
    bool bloom = false;
    bool upscale = false;
    bool lut = false;
    float bloomScale = 1.0f;
    float bloomIntensity = 1.0f;
    float bloomThreshold = 1.0f;

    static RenderSettingsRecord From(const RenderSettings &settings);
    // Copies every field into `settings` (its key/value map included).
    void ApplyTo(RenderSettings &settings) const;
};

// The writer (version 5) and reader (versions 1 to 5); the class keeps the
// name of the first version. Every operation works at the stream's
// current position, so several payloads may follow one another.
class KestraSceneDescriptionV1 {
public:
    // Writes the header and all sections. Throws std::invalid_argument,
    // before anything is written, for a light or material graph holding a
    // node that is not a shader node (it has no type token to store). Stream
    // failures propagate. Materials without a name, nodes or an existing
    // root are not written (the format cannot hold them).
    static void SaveScene(const Scene *scene, std::shared_ptr<IDataStream> stream);
    // A new scene Scene(name, true) filled from a scene file; the caller owns
    // it. Throws (and returns nothing) on a bad file.
    static Scene *ParseScene(const std::string &name, std::shared_ptr<IDataStream> stream);

    static void SaveRenderSettings(const RenderSettingsRecord *settings, std::shared_ptr<IDataStream> stream);
    // The key/value map read from its text, with "sync" (false),
    // "output_image_file_path" (""), "sample_count" (1024), "width" (1920)
    // and "height" (1080) made present; then the typed fields.
    static RenderSettingsRecord ParseRenderSettings(std::shared_ptr<IDataStream> stream);

    static void SaveAov(std::string name, std::shared_ptr<IDataStream> stream);
    static std::string ParseAov(std::shared_ptr<IDataStream> stream);
    static void SaveAovs(std::vector<std::string> names, std::shared_ptr<IDataStream> stream);
    static std::vector<std::string> ParseAovs(std::shared_ptr<IDataStream> stream);
    static void SaveImageBuffer(std::vector<float> pixels, std::shared_ptr<IDataStream> stream);
    static std::vector<float> ParseImageBuffer(std::shared_ptr<IDataStream> stream);
};

// Reads a scene file into an existing scene: every record is read and checked
// first, and only then added through the scene's add operations (an object
// with the id of one already stored replaces it). On any error the scene is
// unchanged. The file's scene name and its three scene bytes are read and
// dropped.
void FillSceneContent(Scene *scene, std::shared_ptr<IDataStream> stream);

// The public entry to scene files and payloads: forwards to
// KestraSceneDescriptionV1 and adds no handling of its own, so every error
// reaches the caller.
class SceneDescription {
public:
    static void SerializeScene(const Scene *scene, std::shared_ptr<IDataStream> stream);
    static Scene *DeserializeScene(const std::string &name, std::shared_ptr<IDataStream> stream);

    static void SerializeRenderSettings(const RenderSettingsRecord *settings, std::shared_ptr<IDataStream> stream);
    static void SerializeRenderSettings(const RenderSettings *settings, std::shared_ptr<IDataStream> stream);
    static RenderSettingsRecord DeserializeRenderSettingsRecord(std::shared_ptr<IDataStream> stream);
    static RenderSettings DeserializeRenderSettings(std::shared_ptr<IDataStream> stream);

    static void SerializeAov(const std::string &name, std::shared_ptr<IDataStream> stream);
    static std::string DeserializeAov(std::shared_ptr<IDataStream> stream);
    static void SerializeAovs(std::vector<std::string> names, std::shared_ptr<IDataStream> stream);
    static std::vector<std::string> DeserializeAovs(std::shared_ptr<IDataStream> stream);
    static void SerializeImageBuffer(std::vector<float> pixels, std::shared_ptr<IDataStream> stream);
    static std::vector<float> DeserializeImageBuffer(std::shared_ptr<IDataStream> stream);

    // By file name: a path of at least 4 characters containing ".kss"
    // anywhere is read as a scene file and the scene is named by the path
    // (errors propagate, "Failed to open file" for a missing file); else one
    // containing ".ass" gives ASSLoader's empty scene named `name`; anything
    // else null. The caller owns the result.
    static Scene *LoadScene(const std::string &path, const std::string &name);
};

} // namespace orvane
