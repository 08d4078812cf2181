#pragma once
// Everything one render core has placed on the device for its scene, in one
// table per concern: geometry (acceleration structures, the buffers of
// meshes, curves, points, splats and volumes, the geometry bindless array),
// textures (the texture bindless array and its slots), shading (materials,
// BSDFs, the shader nodes' parameter block), lighting (the lights and their
// sampling data) and the film (AOV storage). A plain record: each step of a
// full rebuild fills its table, and kernel builders read the record, or only
// the table they need (each table has a header of its own beside this one).
// Keys and bindless slots by which the tables refer to one another are the
// functions of DeviceKeys.h.

#include "Internal/Records/DeviceFilm.h"
#include "Internal/Records/DeviceGeometry.h"
#include "Internal/Records/DeviceKeys.h"
#include "Internal/Records/DeviceLighting.h"
#include "Internal/Records/DeviceShading.h"
#include "Internal/Records/DeviceTableTypes.h"
#include "Internal/Records/DeviceTextures.h"

namespace orvane {

class DeviceResource {
public:
    template <typename T>
    using Map = DeviceMap<T>;
    template <typename T>
    using SharedBuffer = orvane::SharedBuffer<T>;

    // Every table empty or zero, except that light-link set "default" is bit 0.
    DeviceResource();
    // Releases the tables in the reverse of declaration order: the film first,
    // the geometry (volume structures last) at the end.
    ~DeviceResource();
    DeviceResource(const DeviceResource &) = delete;
    DeviceResource &operator=(const DeviceResource &) = delete;

    DeviceGeometry geometry; // the geometry rebuild and the in-place update
    DeviceTextures textures; // the texture build (the volume and light builds add slots)
    DeviceShading shading;   // the material build
    DeviceLighting lighting; // the lighting build
    DeviceFilm film;         // the AOV build
};

} // namespace orvane
