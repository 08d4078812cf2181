// Gaussian-splat PLY files, as a splat set loads them; also the reader on
// its own with a request of every float property the header declares, so
// that files of other layouts reach the body reader too.
#include "fuzz/FuzzTarget.h"

#include "Scene/Files/PlyReader.h"
#include "Scene/GaussianSplatting.h"

#include <memory>
#include <sstream>
#include <stdexcept>

namespace orvane::fuzz {

bool FuzzOne(const uint8_t *data, size_t size) {
    const std::string path = WriteInputFile("splats.ply", data, size);
    bool accepted = false;
    try {
        std::unique_ptr<GaussianSplatting> set(GaussianSplatting::Load(path));
        FUZZ_CHECK(set != nullptr);
        accepted = true;
    } catch (const std::runtime_error &) {
    }

    try {
        std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
        PlyReader ply;
        ply.ParseHeader(in);
        std::vector<size_t> requests;
        for (const PlyReader::Element &element : ply.Elements())
            for (const PlyReader::Property &property : element.properties)
                if (!property.isList && property.type == PlyReader::Type::Float32)
                    requests.push_back(ply.RequestFloatProperties(element.name, {property.name}));
        ply.Read(in);
        for (size_t r : requests) FUZZ_CHECK(ply.Data(r).size() == ply.Count(r));
    } catch (const std::runtime_error &) {
    }
    return accepted;
}

} // namespace orvane::fuzz
