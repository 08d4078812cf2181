#pragma once
// What a host gives the viewer: the scene translation and the hand-back of
// images, times and post-process graphs. The viewer calls every virtual on
// its own thread. LockScene/UnlockScene bracket a host's additions to the
// viewer's scene: while a caller holds the lock the render loop does not
// read the scene. The lock is recursive, so brackets may nest.

#include "glimpse/GlimpseApi.h"
#include "Integrator/Integrator.h"

#include <mutex>
#include <string>
#include <vector>

namespace orvane {
class PostProcessor;
class RenderSettings;
class Scene;
} // namespace orvane

namespace orvane::glimpse {

class GLIMPSE_API SceneDelegate {
public:
    virtual ~SceneDelegate() = default;
    virtual void GetDesiredIntegratorType(INTEGRATOR_TYPE &type) {}
    virtual void ParseScene(Scene *scene, RenderSettings &settings, unsigned &width, unsigned &height,
                            std::vector<std::string> &aovNames) = 0;
    virtual void SyncRenderingResult(float *pixels, int width, int height) {}
    virtual void ParsePostProcessor(PostProcessor *processor) {}
    virtual void StorePostProcessor(PostProcessor *processor) {}
    virtual void SetTime(float time) {}

    void LockScene() { sceneMutex.lock(); }
    void UnlockScene() { sceneMutex.unlock(); }

private:
    std::recursive_mutex sceneMutex;
};

} // namespace orvane::glimpse
