#pragma once
// Which light samples feed a resampling sampler's visibility table: about one
// in a hundred of those with some radiance (largest component above 0.1).
// `u` is the one number the record draws, whatever the sample.

namespace orvane {

inline bool RecordsVisibilityOutcome(float largestRadiance, float u) noexcept {
    return u < 0.01f && largestRadiance > 0.1f;
}

} // namespace orvane
