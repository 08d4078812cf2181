// The distortion-volume hand-over: set, replace, clear, and readers that
// never see a bound of one hand-over with the asset of another.

#include "Integrator/DataHub.h"

#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace orvane {
namespace {

TEST(DataHubTest, SetReplaceAndClear) {
    EXPECT_FALSE(DataHub::GetDistortionVolume().Present());
    auto bound = std::make_shared<VolumeBound>("b");
    auto asset = std::make_shared<VolumeAsset>("a");
    // A bound handed over alone must leave the pair absent, even though the hub has just been
    // called.
    DataHub::SetDistortionVolume(bound, nullptr);
    EXPECT_FALSE(DataHub::GetDistortionVolume().Present()) << "both are needed";
    DataHub::SetDistortionVolume(bound, asset);
    EXPECT_TRUE(DataHub::GetDistortionVolume().Present());
    EXPECT_EQ(DataHub::GetDistortionVolume().asset, asset);
    // Replacing releases the previous pair.
    std::weak_ptr<VolumeAsset> previous = asset;
    // With the local reference gone, the hub's copy alone keeps "a" alive, so previous can only
    // expire if the replacement releases it.
    asset.reset();
    DataHub::SetDistortionVolume(bound, std::make_shared<VolumeAsset>("a2"));
    EXPECT_TRUE(previous.expired());
    EXPECT_EQ(DataHub::GetDistortionVolume().asset->name, "a2");
    DataHub::ClearDistortionVolume();
    EXPECT_FALSE(DataHub::GetDistortionVolume().Present());
    // A count of 1 is the local pointer alone, so the clear has dropped the hub's reference too.
    EXPECT_EQ(bound.use_count(), 1);
}

TEST(DataHubTest, ReadersSeeMatchingPairsWhileAHostReplacesThem) {
    std::atomic<bool> stop{false};
    std::thread host([&] {
        for (int i = 0; i < 5000; ++i) {
            const std::string id = std::to_string(i);
            DataHub::SetDistortionVolume(std::make_shared<VolumeBound>(id), std::make_shared<VolumeAsset>(id));
        }
        // Set after the last hand-over, so the reader keeps polling while the host still replaces
        // pairs.
        stop = true;
    });
    int mismatches = 0, reads = 0;
    while (!stop) {
        // One call per pass, so both members come from one snapshot; two calls could straddle a
        // replacement and count a false mismatch.
        const DataHub::DistortionVolume v = DataHub::GetDistortionVolume();
        if (v.Present()) {
            ++reads;
            if (v.bound->id != v.asset->name) ++mismatches;
        }
    }
    host.join();
    EXPECT_EQ(mismatches, 0) << "of " << reads;
    // The last pair would otherwise stay in the hub, while SetReplaceAndClear expects to begin
    // with none.
    DataHub::ClearDistortionVolume();
}

} // namespace
} // namespace orvane
