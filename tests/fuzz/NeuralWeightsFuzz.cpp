// Neural material files: the decoder's weight file (exactly 3,429 floats, or
// refused with the weights left as they were) decoding a few latents, and
// the latent pyramid and hash-grid files as the handler reads them.
#include "fuzz/FuzzTarget.h"

#include "Integrator/Internal/MaterialHandler/NeuralMaterialDecoder.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandlerFiles.h"

#include <cstring>
#include <memory>

namespace orvane::fuzz {

using namespace ::decoder;

bool FuzzOne(const uint8_t *data, size_t size) {
    const std::string path = WriteInputFile("weights.bin", data, size);
    auto weights = std::make_unique<NetworkWeights>(DefaultNetworkWeights());
    const bool accepted = LoadNetworkWeights(path, *weights);
    if (!accepted)
        FUZZ_CHECK(std::memcmp(weights.get(), &DefaultNetworkWeights(), sizeof(NetworkWeights)) == 0);
    for (float v : {0.0f, 0.5f, -3.0f}) {
        Latent latent;
        latent.fill(v);
        (void)DecodeParameters(*weights, latent);
    }

    std::vector<float> floats;
    if (neural::ReadFloatFile(path, 12, floats, neural::kPyramidFloats))
        FUZZ_CHECK(floats.size() <= neural::kPyramidFloats && floats.size() == std::min(size / 4, neural::kPyramidFloats));
    else
        FUZZ_CHECK(floats.empty());
    if (neural::ReadFloatFile(path, 0, floats)) FUZZ_CHECK(floats.size() == size / 4);
    // Latent tables kept at half precision.
    FUZZ_CHECK(ConverToHalfArray(floats).size() == floats.size());
    return accepted;
}

} // namespace orvane::fuzz
