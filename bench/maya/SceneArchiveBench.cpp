// Reading a scene archive of one million triangles (one half with text
// arrays, the other with base-85 arrays): the reader's rate beside the rate
// of reading the same file's lines alone, both in bytes per second.

#include "translator/ASSParser.h"

#include "Scene/Scene.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Writes a word as five base-85 digits, most significant first, with '$' as zero: 85 gives
// "$$$%$". Five digits hold any 32-bit value, as 85^5 exceeds 2^32.
std::string Group(uint32_t word) {
    std::string g(5, '$');
    for (int i = 4; i >= 0; --i) {
        g[static_cast<size_t>(i)] = static_cast<char>('$' + word % 85);
        word /= 85;
    }
    return g;
}
std::string Group(float value) {
    uint32_t w;
    std::memcpy(&w, &value, 4);
    return Group(w);
}

// A grid of columns x rows quads, two triangles each.
std::string Grid(const std::string &name, unsigned columns, unsigned rows, bool base85) {
    // For 1000 x 250 quads this gives 1001 x 251 = 251,251 points and 500,000 triangles.
    const unsigned points = (columns + 1) * (rows + 1), triangles = columns * rows * 2;
    std::ostringstream out;
    out << "polymesh\n{\n name " << name << "\n";
    if (base85) {
        // All faces are triangles: one run.
        out << " nsides " << triangles << " 1 b85UINT\nB!" << Group(0x03030303u) << Group((triangles + 3) / 4) << "\n";
        out << " vidxs " << triangles * 3 << " 1 b85UINT\nG";
        std::vector<uint32_t> values;
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned c = 0; c < columns; ++c) {
                // a and b are neighbours in one row, d and e the points above them. With 1000
                // columns the first quad has a = 0, b = 1, d = 1001, e = 1002, and its two
                // triangles share the diagonal a-e.
                const unsigned a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
                values.insert(values.end(), {a, b, e, a, e, d});
            }
        for (size_t i = 0; i < values.size(); i += 3) {
            // Three 21-bit indices go into two words: x and the low 11 bits of y, then the high 10
            // bits of y and z. Indices must stay below 2^21; the largest here is 251,250. The
            // triangle 0, 1, 1002 becomes 1 << 21 and 1002 << 10.
            const uint32_t x = values[i], y = values[i + 1], z = values[i + 2];
            out << Group((x & 0x1FFFFFu) | (y << 21)) << Group((y >> 11) | (z << 10));
        }
        out << "\n vlist " << points << " 1 b85VECTOR\n";
        for (unsigned r = 0; r <= rows; ++r)
            for (unsigned c = 0; c <= columns; ++c) out << Group(float(c)) << Group(float(r)) << "z";
        out << "\n";
    } else {
        out << " nsides " << triangles << " 1 UINT\n";
        for (unsigned t = 0; t < triangles; ++t) out << (t % 16 == 0 ? "  " : " ") << 3 << (t % 16 == 15 ? "\n" : "");
        out << "\n vidxs " << triangles * 3 << " 1 UINT\n";
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned c = 0; c < columns; ++c) {
                const unsigned a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
                out << "  " << a << " " << b << " " << e << " " << a << " " << e << " " << d << "\n";
            }
        out << " vlist " << points << " 1 VECTOR\n";
        for (unsigned r = 0; r <= rows; ++r)
            for (unsigned c = 0; c <= columns; ++c) out << "  " << c << " " << r << " 0\n";
    }
    // The shader name must match the standard_surface node that Archive writes after the grids.
    out << " matrix 1 1 MATRIX\n  1 0 0 0\n  0 1 0 0\n  0 0 1 0\n  0 0 0 1\n shader \"surface\"\n}\n";
    return out.str();
}

// Written once per run into the temporary folder, removed at exit.
struct Archive {
    std::string path = (std::filesystem::temp_directory_path() /
                         ("orvane-archive-bench-" + std::to_string(getpid()) + ".ass"))
                           .string();
    // The stream closes at the end of the constructor, so the file is complete before ArchivePath
    // hands out its path.
    Archive() {
        std::ofstream file(path, std::ios::binary);
        file << "options\n{\n AA_samples 3\n}\n";
        file << Grid("text", 1000, 250, false) << Grid("packed", 1000, 250, true);
        file << "standard_surface\n{\n name surface\n base_color 0.8 0.8 0.8\n}\n";
    }
    ~Archive() {
        // The error_code overload reports a failed removal without throwing, which would end the
        // program from a destructor.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// The first caller writes the file, before its timed loop, so either benchmark can run alone and
// both read the same bytes.
const std::string &ArchivePath() {
    static const Archive archive;
    return archive.path;
}

void ReadArchive(benchmark::State &state) {
    const std::string &path = ArchivePath();
    const auto bytes = std::filesystem::file_size(path);
    size_t meshes = 0;
    for (auto _ : state) {
        // The scene is freed at the end of each iteration, so its destruction is timed too.
        std::unique_ptr<orvane::Scene> scene(orvane::maya::ASSParser(0, 0, 0).ParseScene(path, "bench"));
        // The mesh names are the "bench" passed to ParseScene followed by the names given to Grid.
        meshes += scene && scene->GetMesh("benchtext") && scene->GetMesh("benchpacked") ? 2 : 0;
        benchmark::DoNotOptimize(scene.get());
    }
    // One iteration that misses either mesh leaves the total short and turns the result into an
    // error instead of a rate.
    if (meshes != 2 * static_cast<size_t>(state.iterations())) state.SkipWithError("the archive's meshes were not read");
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

// The packed arrays have no line breaks inside, so some of these lines are millions of characters
// long; the index array alone takes 500,000 x 10.
void ReadLinesAlone(benchmark::State &state) {
    const std::string &path = ArchivePath();
    const auto bytes = std::filesystem::file_size(path);
    for (auto _ : state) {
        std::ifstream file(path, std::ios::binary);
        std::string line;
        size_t lines = 0;
        while (std::getline(file, line)) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

BENCHMARK(ReadArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadLinesAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
