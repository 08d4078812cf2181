/*
 * Ties a name to a function that creates a swatch renderer for a node and resolution;
 * unregistering goes by name alone.
 */
#pragma once
// SDK header: maya/MSwatchRenderRegister.h
// Swatch renderers by name.
#include "maya/MString.h"
#include "maya/MSwatchRenderBase.h"

class MAYA_HOST_API MSwatchRenderRegister {
public:
    typedef MSwatchRenderBase *(*SwatchRenderCreatorFnPtr)(MObject node, MObject renderNode, int resolution);
    static MStatus registerSwatchRender(MString swatchName, SwatchRenderCreatorFnPtr creator);
    static MStatus unregisterSwatchRender(MString swatchName);
};
