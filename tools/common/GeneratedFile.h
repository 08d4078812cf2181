#pragma once
// A generated source file is written whole or not at all: the generator's
// text goes to "<out>.tmp", which replaces `out` only once every byte of it
// has been written, so a failed run leaves the previous file as it was.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace orvane::tools {

// Writes `out` through `write(std::ofstream &)`; 0 on success, else 1 with
// the reason on stderr.
template <typename Write>
int WriteGeneratedFile(const std::filesystem::path &out, Write &&write) {
    const std::filesystem::path tmp = out.string() + ".tmp";
    {
        std::ofstream f{tmp, std::ios::binary | std::ios::trunc};
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", tmp.string().c_str());
            return 1;
        }
        write(f);
        if (!f.flush()) {
            std::fprintf(stderr, "cannot write %s\n", tmp.string().c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    if (ec) {
        std::fprintf(stderr, "cannot replace %s: %s\n", out.string().c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}

} // namespace orvane::tools
