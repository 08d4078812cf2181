#pragma once
// A fresh folder for one test, removed afterwards, and a settings-file fixture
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

    std::filesystem::path path;
};

class LibraryFolderTest : public ::testing::Test {
protected:
    void SetUp() override { utility::OverrideLibraryDirectory(folder.path.string()); }
    void TearDown() override { utility::OverrideLibraryDirectory(""); }
    void WriteIni(const std::string &content) { folder.Write("renderer.ini", content); }

    TempFolder folder;
};

} // namespace orvane::test
