#pragma once
// Everything of the kernel layer that kernels and hosts use.

#include <orvane/compute/Accel.h>
#include <orvane/compute/BinaryIO.h>
#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Buffer.h>
#include <orvane/compute/CommandList.h>
#include <orvane/compute/Curve.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Math.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/ProceduralPrimitive.h>
#include <orvane/compute/Sampler.h>
#include <orvane/compute/Stream.h>
#include <orvane/compute/Volume.h>
