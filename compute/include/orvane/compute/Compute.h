#pragma once
// Everything of the kernel layer that kernels and hosts use.

#include <orvane/compute/BinaryIO.h>
#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Math.h>
#include <orvane/compute/Stream.h>
