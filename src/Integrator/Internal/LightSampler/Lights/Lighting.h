#pragma once
// The light shapes that the uniform light sampler dispatches to: point and
// sphere, directional, rectangle, dome, mesh, disk, cylinder, torus, SDF,
// Gaussian-splat and volume lights. Each is a pair of plain
// inline functions (a sampling function filling a LightSample from a shading
// point and a 2-D sample, an evaluation function filling a LightEvaluation
// for a ray); see LightShape.h for their shared conventions.

#include "Integrator/Internal/LightSampler/Lights/DirectionalLight.h"
#include "Integrator/Internal/LightSampler/Lights/DomeLight.h"
#include "Integrator/Internal/LightSampler/Lights/CylinderLight.h"
#include "Integrator/Internal/LightSampler/Lights/DiskLight.h"
#include "Integrator/Internal/LightSampler/Lights/GaussianSplatLight.h"
#include "Integrator/Internal/LightSampler/Lights/SDFLight.h"
#include "Integrator/Internal/LightSampler/Lights/TorusLight.h"
#include "Integrator/Internal/LightSampler/Lights/VolumeLight.h"
#include "Integrator/Internal/LightSampler/Lights/MeshLight.h"
#include "Integrator/Internal/LightSampler/Lights/PointLight.h"
#include "Integrator/Internal/LightSampler/Lights/RectLight.h"
