// Runs one fuzz target over files, as the ordinary suite does:
//   <target>_replay --accepted <folder>   every file must be accepted
//   <target>_replay --any <folder>        every file must merely not break it
// A missing folder counts as empty. A crash or a failed check ends the
// program, which fails the test; exit status 1 names the files refused.
#include "fuzz/FuzzTarget.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 3 || (std::string(argv[1]) != "--accepted" && std::string(argv[1]) != "--any")) {
        std::cerr << "usage: " << argv[0] << " --accepted|--any <folder>\n";
        return 2;
    }
    const bool mustAccept = std::string(argv[1]) == "--accepted";
    orvane::fuzz::Initialize();
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(argv[2], ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (mustAccept && files.empty()) {
        std::cerr << "no seed in " << argv[2] << "\n";
        return 1;
    }
    int refused = 0;
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const bool accepted = orvane::fuzz::FuzzOne(bytes.data(), bytes.size());
        std::cout << file.filename().string() << ": " << (accepted ? "accepted" : "refused") << "\n";
        if (mustAccept && !accepted) {
            std::cerr << "seed refused: " << file << "\n";
            ++refused;
        }
    }
    return refused == 0 ? 0 : 1;
}
