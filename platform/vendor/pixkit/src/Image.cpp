// Ordinary image files: the checks and the temporary file here, the reading
// and writing in the OpenImageIO module (ImageCodec.h), loaded on the first
// call that needs it.

#include "pixkit/Image.h"
#include "pixkit/TemporaryFile.h"

#include "ImageCodec.h"
#include "Report.h"

#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>

#include <dlfcn.h>

namespace orvane::image {

namespace {

// Either codec is set and usable, or it is null and error holds the reason; callers test codec
// alone.
struct LoadedCodec {
    const detail::ImageCodec *codec = nullptr;
    std::string error; // why the module could not be used
};

// The module beside this library (where the build and an installation put
// both). Loaded once and kept to the end of the process: its code may be on
// any thread's stack, and OpenImageIO keeps threads and caches of its own.
LoadedCodec LoadCodec() {
    LoadedCodec loaded;
    Dl_info self{};
    // The address of a function in this library leads dladdr to the library's own file, so the
    // module is found beside it whatever the working directory or search path.
    if (!::dladdr(reinterpret_cast<const void *>(&LoadCodec), &self) || !self.dli_fname) {
        loaded.error = "cannot find the folder of the image library";
        return loaded;
    }
    const std::string module =
        (std::filesystem::path(self.dli_fname).parent_path() / detail::kImageCodecModule).string();
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, rather than in a
    // later call. RTLD_LOCAL keeps the symbols of the module and its dependencies out of the
    // lookup of libraries loaded later.
    void *handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = ::dlerror();
        loaded.error = "cannot load the image module '" + module + "': " + (reason ? reason : "unknown error");
        return loaded;
    }
    using Entry = const detail::ImageCodec *(*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, detail::kImageCodecEntry));
    const detail::ImageCodec *codec = entry ? entry() : nullptr;
    // The version is compared before the function pointers are read, because the layout of the
    // fields after it holds only for a matching version.
    if (!codec || codec->version != detail::kImageCodecVersion || !codec->load || !codec->inspect || !codec->save) {
        loaded.error = "the image module '" + module + "' is not the one this library was built with";
        return loaded;
    }
    loaded.codec = codec;
    return loaded;
}

// Threads that arrive during the first load wait for it and then share the result. A recorded
// failure is kept as well, so a module that did not load is not tried again in this process.
const LoadedCodec &Codec() {
    static std::once_flag once;
    static LoadedCodec loaded;
    std::call_once(once, [] { loaded = LoadCodec(); });
    return loaded;
}

// "YYYY:MM:DD HH:MM:SS", the form TIFF and EXR define for it.
bool IsDateTime(const std::string &text) {
    // Each d stands for one digit and other characters must match exactly. Only the shape is
    // checked, not the ranges: "0000:99:99 99:99:99" passes.
    constexpr std::string_view form = "dddd:dd:dd dd:dd:dd";
    if (text.size() != form.size()) return false;
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != form[i]) return false;
    return true;
}

bool CheckWrite(const std::string &path, const RawImageData &image, uint32_t channels, uint32_t bytesPerChannel,
                const ImageFileInfo &info) {
    if (channels < 1 || channels > 4)
        return detail::Fail("cannot write image '" + path + "': " + std::to_string(channels) + " channels (1 to 4)");
    if (bytesPerChannel != 1 && bytesPerChannel != 2 && bytesPerChannel != 4)
        return detail::Fail("cannot write image '" + path + "': " + std::to_string(bytesPerChannel) +
                            " bytes per channel (1, 2 or 4)");
    // The module passes sizes to OpenImageIO as int, so larger values are refused here.
    if (image.width == 0 || image.height == 0 || image.width > uint32_t(std::numeric_limits<int>::max()) ||
        image.height > uint32_t(std::numeric_limits<int>::max()))
        return detail::Fail("cannot write image '" + path + "': invalid size " + std::to_string(image.width) + " x " +
                            std::to_string(image.height));
    // Widening the first factor makes the whole product 64-bit: 65,536 x 65,536 alone would wrap
    // to 0 in 32 bits. An image of 100 x 50 with 4 channels of 2 bytes must hold exactly 40,000
    // bytes.
    const uint64_t expected = uint64_t(image.width) * image.height * channels * bytesPerChannel;
    if (image.pixels.size() != expected)
        return detail::Fail("cannot write image '" + path + "': " + std::to_string(image.pixels.size()) +
                            " bytes of pixels, " + std::to_string(expected) + " expected");
    if (!info.dateTime.empty() && !IsDateTime(info.dateTime))
        return detail::Fail("cannot write image '" + path + "': date and time '" + info.dateTime +
                            "' is not of the form YYYY:MM:DD HH:MM:SS");
    return true;
}

// Shared by both LoadImage overloads: null contents mean that the file at path is read. The
// module's error is already a whole message with the path, so it is passed on without a prefix.
bool Load(const std::string &path, const ImageBytes *contents, bool &compress, RawImageData &image,
          uint32_t &channels, uint32_t &bytesPerChannel, uint32_t resolutionLimit) {
    const LoadedCodec &loaded = Codec();
    if (!loaded.codec) return detail::Fail("cannot read image '" + path + "': " + loaded.error);
    std::string error;
    if (!loaded.codec->load(path, contents, compress, image, channels, bytesPerChannel, resolutionLimit, error))
        return detail::Fail(error);
    return detail::Succeed();
}

} // namespace

bool LoadImage(const std::string &path, bool &compress, RawImageData &image, uint32_t &channels,
               uint32_t &bytesPerChannel, uint32_t resolutionLimit) {
    return Load(path, nullptr, compress, image, channels, bytesPerChannel, resolutionLimit);
}

bool LoadImage(const std::string &path, const ImageBytes &contents, bool &compress, RawImageData &image,
               uint32_t &channels, uint32_t &bytesPerChannel, uint32_t resolutionLimit) {
    return Load(path, &contents, compress, image, channels, bytesPerChannel, resolutionLimit);
}

// Asks the module for the channel count and delivered channel size without decoding pixels.
bool ReadImageLayout(const std::string &path, const ImageBytes &contents, ImageLayout &layout) {
    const LoadedCodec &loaded = Codec();
    if (!loaded.codec) return detail::Fail("cannot read image '" + path + "': " + loaded.error);
    std::string error;
    if (!loaded.codec->inspect(path, &contents, layout, error)) return detail::Fail(error);
    return detail::Succeed();
}

bool SaveImage(const std::string &path, const RawImageData &image, uint32_t channels, uint32_t bytesPerChannel,
               const ImageFileInfo &info) {
    // Runs before Codec, so a refused argument does not cause the module to be loaded.
    if (!CheckWrite(path, image, channels, bytesPerChannel, info)) return false;
    const LoadedCodec &loaded = Codec();
    if (!loaded.codec) return detail::Fail("cannot write image '" + path + "': " + loaded.error);
    try {
        // Each return or exception before a successful Commit destroys this object, which removes
        // the temporary file and keeps the old image.
        TemporaryFile file(path);
        if (!file.Valid()) return detail::Fail("cannot write image '" + path + "': " + file.Error());
        std::string error;
        // Both names are needed: path chooses the format and appears in messages, while the bytes
        // go to the temporary file. The module closes that file before it returns true, so it can
        // be moved next.
        if (!loaded.codec->save(path, file.Path(), image, channels, bytesPerChannel, info, error))
            return detail::Fail(error);
        if (!file.Commit(error)) return detail::Fail("cannot write image '" + path + "': " + error);
    } catch (const std::exception &e) {
        return detail::Fail("cannot write image '" + path + "': " + e.what());
    }
    return detail::Succeed();
}

} // namespace orvane::image
