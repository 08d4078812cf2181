/*
 * Registers plain functions to be called when a node of a given type is added or removed, each
 * registration returning an id.
 */
#pragma once
// SDK header: maya/MDGMessage.h
#include "maya/MMessage.h"
#include "maya/MObject.h"
#include "maya/MString.h"

class MAYA_HOST_API MDGMessage : public MMessage {
public:
    // clientData is an untyped pointer handed back to the function, so what it points to must
    // outlive the registration.
    typedef void (*MNodeFunction)(MObject &node, void *clientData);
    // "dependNode" matches every node type.
    static MCallbackId addNodeAddedCallback(MNodeFunction function, const MString &nodeType = "dependNode",
                                            void *clientData = nullptr, MStatus *status = nullptr);
    static MCallbackId addNodeRemovedCallback(MNodeFunction function, const MString &nodeType = "dependNode",
                                              void *clientData = nullptr, MStatus *status = nullptr);
};
