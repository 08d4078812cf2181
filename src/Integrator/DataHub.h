#pragma once
// The process-wide hand-over of the distortion volume: a vector field that a
// host (the Hydra volume prim) passes here instead of adding it to the scene.
// The vector-field ray tracer reads it when it is constructed. The field
// counts as present when both the bound and the asset are set.
//
// Hosts sync on their own threads while an integrator may be preparing, so
// every access takes the hub's lock; readers get a consistent snapshot of
// both pointers and keep the objects alive through the shared ownership.

#include <memory>
#include <utility>

namespace orvane {

class VolumeAsset;
class VolumeBound;

class DataHub {
public:
    struct DistortionVolume {
        std::shared_ptr<VolumeBound> bound;
        std::shared_ptr<VolumeAsset> asset;
        bool Present() const noexcept { return bound != nullptr && asset != nullptr; }
    };

    // Stores both (empty pointers make the field absent), releasing what was
    // stored before.
    static void SetDistortionVolume(std::shared_ptr<VolumeBound> bound, std::shared_ptr<VolumeAsset> asset);
    // Releases the bound, then the asset.
    static void ClearDistortionVolume();
    // Both pointers as they are now, read together.
    static DistortionVolume GetDistortionVolume();

    DataHub() = delete;
};

} // namespace orvane
