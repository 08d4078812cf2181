#pragma once
// A fresh folder for one test, removed afterwards (shared by every test
// program), and a settings-file fixture
// that makes it "the library folder" so that "renderer.ini" can be planted.

#include "Internal/Utility/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace orvane::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "orvane-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::string Write(const std::string &name, const std::string &content) const {
        const auto file = path / name;
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }

    std::string Path(const std::string &name) const { return (path / name).string(); }
    size_t FileCount() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(path)) ++n;
        return n;
    }

    std::filesystem::path path;
};

// A fixture with a fresh folder per test.
class TempFolderTest : public ::testing::Test {
protected:
    std::string Path(const std::string &name) const { return temp.Path(name); }
    size_t FileCount() const { return temp.FileCount(); }

    TempFolder temp;
};

class LibraryFolderTest : public ::testing::Test {
protected:
    void SetUp() override { utility::OverrideLibraryDirectory(folder.path.string()); }
    void TearDown() override { utility::OverrideLibraryDirectory(""); }
    void WriteIni(const std::string &content) { folder.Write("renderer.ini", content); }

    TempFolder folder;
};

} // namespace orvane::test
