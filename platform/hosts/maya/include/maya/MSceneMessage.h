/*
 * Registers a function for a scene event; the inherited removeCallback takes the returned id, and
 * clientData is an untyped pointer.
 */
#pragma once
// SDK header: maya/MSceneMessage.h
#include "maya/MMessage.h"

class MAYA_HOST_API MSceneMessage : public MMessage {
public:
    enum Message { kAfterOpen = 2, kAfterImport = 4, kAfterReference = 20 };
    typedef void (*MBasicFunction)(void *clientData);
    static MCallbackId addCallback(Message message, MBasicFunction function, void *clientData = nullptr,
                                   MStatus *status = nullptr);
};
