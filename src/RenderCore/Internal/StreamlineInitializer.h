#pragma once
// Starts NVIDIA Streamline (DLSS on the DirectX backend) with the plug-ins of
// the "sl" folder under the working path. It holds no state: Streamline is
// started at most once per process (the start-up keeps the initializer) and
// is never shut down by it. Construction never fails; a failed start is only
// reported.

#include <string>

namespace orvane {

class StreamlineInitializer {
public:
    explicit StreamlineInitializer(const std::string &workingPath);
    // True when Streamline reported a successful start.
    bool Started() const noexcept { return started; }

private:
    bool started = false;
};

} // namespace orvane
