#pragma once
// Host-side translations between AOV names: feature AOVs by type, display
// names of the built-in light-path rules, and the names of the cryptomatte
// rank layers. They read the process-wide tables of Internal/AOVTables.h and
// never change them.

#include "Internal/AOVTables.h"

#include <cstdint>
#include <string>

namespace orvane {

// The feature AOV name of `type` ("normal" ... "debug"); "" for a value that is
// no feature type. Points into the table.
const char *AOVName(FEATURE_AOV_TYPE type);

// The display name of a listed light-path rule ("diffuse_d_*" gives
// "diffuse direct"); otherwise the characters of `name` itself, valid while the
// caller's string lives unchanged.
const char *AOVName(const std::string &name);

// The name of rank layer `rank` of a cryptomatte AOV: the feature name, "0" and
// the rank in decimal ("crypto_mat01"). The text lives in a per-thread buffer
// that the next call on the same thread overwrites: copy it at once.
const char *CryptomatteAuxName(FEATURE_AOV_TYPE type, int rank);

// True for the twelve feature AOV names (case-sensitive).
bool IsFeatureAOV(const std::string &name);

// The feature type of a name, AOV_NOT_FEATURE (12) for any other name.
FEATURE_AOV_TYPE ParseAOVType(const std::string &name);

// ---- the AOVs filled by name ----
// Besides the feature AOVs and the light-path rules, the integrators and
// post-processes fill these AOVs when a render registers them; they find
// them, and hosts ask for them (Internal/AOVRequests.h), by these names.
inline constexpr const char kTangentAOV[] = "tangent";          // the first hit's shading tangent
inline constexpr const char kUvAOV[] = "uv";                    // its texture coordinates
inline constexpr const char kBarycentricAOV[] = "bary";         // its barycentric coordinates
inline constexpr const char kRayDirectionAOV[] = "rayDir";      // the camera ray's direction
inline constexpr const char kFacingAOV[] = "facing";            // whether it is a back face
inline constexpr const char kRoughnessAOV[] = "roughness";      // its specular roughness
inline constexpr const char kDiffuseEmissionAOV[] = "diffuse_emission";
inline constexpr const char kSpecularEmissionAOV[] = "specular_emission";
inline constexpr const char kCausticsAOV[] = "caustics";        // the Markov-chain photon mappers'
inline constexpr const char kFogAOV[] = "fog";                  // the fog post-process node's
inline constexpr const char kAdaptiveDebugAOV[] = "debugAdaptive";
// The H2D photon mapper's photons of one light: the prefix and the light's
// index ("debug_0").
inline constexpr const char kPerLightDebugAOVPrefix[] = "debug_";
std::string PerLightDebugAOV(uint32_t light);
bool IsPerLightDebugAOV(const std::string &name);

} // namespace orvane
