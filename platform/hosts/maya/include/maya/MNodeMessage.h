/*
 * Registers functions to be called about one node, either when it is dirtied or when its
 * attributes change. The returned id is what the inherited removeCallback takes.
 */
#pragma once
// SDK header: maya/MNodeMessage.h
#include "maya/MMessage.h"
#include "maya/MObject.h"

class MPlug;

class MAYA_HOST_API MNodeMessage : public MMessage {
public:
    // Each value is a single bit, so test a message with & rather than ==.
    enum AttributeMessage {
        kConnectionMade = 0x01,
        kConnectionBroken = 0x02,
        kAttributeEval = 0x04,
        kAttributeSet = 0x08,
    };
    typedef void (*MNodeFunction)(MObject &node, void *clientData);
    typedef void (*MBasicFunction)(void *clientData);
    typedef void (*MAttr2PlugFunction)(AttributeMessage message, MPlug &plug, MPlug &otherPlug, void *clientData);
    static MCallbackId addNodeDirtyCallback(MObject &node, MNodeFunction function, void *clientData = nullptr,
                                            MStatus *status = nullptr);
    // The function's signature picks the overload; a bare nullptr would be ambiguous.
    static MCallbackId addNodeDirtyCallback(MObject &node, MBasicFunction function, void *clientData = nullptr,
                                            MStatus *status = nullptr);
    static MCallbackId addAttributeChangedCallback(MObject &node, MAttr2PlugFunction function,
                                                   void *clientData = nullptr, MStatus *status = nullptr);
};
