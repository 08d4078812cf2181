#include "HdKsMaterial.h"

#include "HdKsRenderState.h"

#include "Scene/Scene.h"
#include "Scene/ShaderGraph/Material.h"

HdKsMaterial::~HdKsMaterial() = default;

void HdKsMaterial::Sync(HdSceneDelegate *, HdRenderParam *, HdDirtyBits *dirtyBits) { *dirtyBits = 0; }

void HdKsMaterial::Finalize(HdRenderParam *renderParam) {
    if (material) {
        HdKsSceneLock lock;
        scene->RemoveMaterial(material->Name());
    }
    HdSprim::Finalize(renderParam);
}
