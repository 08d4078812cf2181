#pragma once
// The types a stage's declaration names and its callers need not see
// whole: the camera, the stage's context and a group's queue batch.

namespace orvane {
struct KernelCamera;
}

namespace orvane::wavefront {
struct StageContext;
class QueueBatch;
} // namespace orvane::wavefront
