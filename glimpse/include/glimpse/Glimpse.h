#pragma once
// The viewer object. RunWindow runs the viewer on the calling thread until
// the window is closed; in this build there is no window: a headless loop
// renders at the size the delegate reports and hands every image to the
// delegate. RequestClose ends the loop from any thread (ours: the viewer
// offers no other way to close a window from outside).

#include "glimpse/SceneDelegate.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace orvane::glimpse {

enum COORDINATE_SYSTEM : int { COORDINATE_SYSTEM_Y_UP = 0, COORDINATE_SYSTEM_Z_UP = 1 };

class GLIMPSE_API Glimpse {
public:
    static std::unique_ptr<Glimpse> CreateGlimpse(const std::string &name, std::shared_ptr<SceneDelegate> delegate,
                                                  COORDINATE_SYSTEM coordinates, float scale,
                                                  INTEGRATOR_TYPE integrator, const std::string &backend);
    virtual ~Glimpse();

    void RunWindow(unsigned width, unsigned height);
    void RequestClose() { closeRequested.store(true); }

    void SetCamera(const std::string &name) {
        std::lock_guard lock{cameraMutex};
        cameraName = name;
    }
    void SetIPR(bool on) { ipr.store(on); }
    void SetDisable(bool on) { disabled.store(on); }

    // What the loop has done, for the host's tests.
    unsigned FramesRendered() const { return frames.load(); }
    bool Running() const { return running.load(); }

protected:
    Glimpse(std::shared_ptr<SceneDelegate> delegate, INTEGRATOR_TYPE integrator, std::string backend);

private:
    std::string Camera() const {
        std::lock_guard lock{cameraMutex};
        return cameraName;
    }

    std::shared_ptr<SceneDelegate> delegate;
    INTEGRATOR_TYPE integrator;
    std::string backend;
    mutable std::mutex cameraMutex;
    std::string cameraName;
    std::atomic<bool> ipr{true};
    std::atomic<bool> disabled{false};
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> running{false};
    std::atomic<unsigned> frames{0};
};

} // namespace orvane::glimpse
