#pragma once
// The fake Streamline behind the test hooks: while it is on, the entry
// points of Streamline.cpp hand their calls to it.

#include <streamline/sl.h>

namespace sl_fake {

bool On();
sl::Result SetD3DDevice(void *device);
sl::Result GetFeatureFunction(sl::Feature feature, const char *name, void *&function);
sl::Result GetNewFrameToken(sl::FrameToken *&token, const uint32_t *frameIndex);
sl::Result SetTag(const sl::ViewportHandle &viewport, const sl::ResourceTag *tags, uint32_t count,
                  void *commandList);
sl::Result SetConstants(const sl::Constants &constants, const sl::FrameToken &frame,
                        const sl::ViewportHandle &viewport);
sl::Result EvaluateFeature(sl::Feature feature, const sl::FrameToken &frame, const void *const *inputs,
                           uint32_t count, void *commandList);

} // namespace sl_fake
