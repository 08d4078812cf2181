/*
 * Keeps one volume pair behind a mutex and swaps or copies it whole, so no reader sees a bound
 * from one call and an asset from another.
 */
#include "Integrator/DataHub.h"

#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <mutex>

namespace orvane {

namespace {

// Function-local so that the hub is usable from other static initializers.
struct HubState {
    std::mutex mutex;
    DataHub::DistortionVolume volume;
};

HubState &State() {
    static HubState state;
    return state;
}

} // namespace

void DataHub::SetDistortionVolume(std::shared_ptr<VolumeBound> bound, std::shared_ptr<VolumeAsset> asset) {
    DistortionVolume previous;
    {
        std::lock_guard lock{State().mutex};
        previous = std::move(State().volume);
        State().volume = DistortionVolume{std::move(bound), std::move(asset)};
    }
    // `previous` is released here, outside the lock.
}

void DataHub::ClearDistortionVolume() {
    DistortionVolume previous;
    {
        std::lock_guard lock{State().mutex};
        previous = std::move(State().volume);
        State().volume = DistortionVolume{};
    }
    // Explicit because the order matters: the struct's own destructor would release its members in
    // reverse, the asset before the bound.
    previous.bound.reset();
    previous.asset.reset();
}

DataHub::DistortionVolume DataHub::GetDistortionVolume() {
    std::lock_guard lock{State().mutex};
    // The returned copy is made before the lock is released.
    return State().volume;
}

} // namespace orvane
