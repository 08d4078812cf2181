#pragma once
// Commands on the AOV buffers of the last final render: show one in the
// Render View, read one as 8-bit RGBA from the plug-in's memory, the render
// progress, the build string and the texture-cache flush.

#include "maya/MPxCommand.h"

#include <cstdint>
#include <vector>

// The 8-bit image "kestraGetAOV" returns the address of, and the buffer
// last converted into it.
extern std::vector<uint8_t> imageBuffer;
extern int lastAov;
// Converts buffer `index` of `aovs` into imageBuffer (all zero when it names
// none).
void UpdateImageBuffer(int index);

class SwitchAOVCommand : public MPxCommand {
public:
    static void *creator() { return new SwitchAOVCommand; }
    MStatus doIt(const MArgList &args) override;
};
class ImageDataCmd : public MPxCommand {
public:
    static void *creator() { return new ImageDataCmd; }
    MStatus doIt(const MArgList &args) override;
};
class GetProgressCommand : public MPxCommand {
public:
    static void *creator() { return new GetProgressCommand; }
    MStatus doIt(const MArgList &args) override;
};
class BuildInfoCmd : public MPxCommand {
public:
    static void *creator() { return new BuildInfoCmd; }
    MStatus doIt(const MArgList &args) override;
};
class FlushCacheCommand : public MPxCommand {
public:
    static void *creator() { return new FlushCacheCommand; }
    MStatus doIt(const MArgList &args) override;
};
