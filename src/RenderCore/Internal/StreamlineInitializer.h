#pragma once
// Starts NVIDIA Streamline (DLSS on the DirectX backend) with the plug-ins of
// the "sl" folder under the working path, and shuts it down when destroyed.
// The render core's start-up keeps one instance from the first "dx" start to
// the end of the process, so Streamline starts at most once. Construction
// never fails; a failed start is only reported, and the shut-down is asked
// for all the same.

#include <string>

namespace orvane {

class StreamlineInitializer {
public:
    explicit StreamlineInitializer(const std::string &workingPath);
    ~StreamlineInitializer();
    StreamlineInitializer(const StreamlineInitializer &) = delete;
    StreamlineInitializer &operator=(const StreamlineInitializer &) = delete;

    // True when Streamline reported a successful start.
    bool Started() const noexcept { return started; }

    // UTF-8 text as UTF-16, ill-formed sequences as U+FFFD.
    static std::u16string Utf16(const std::string &utf8);

private:
    bool started = false;
};

} // namespace orvane
