#pragma once
// SDK header: maya/MGlobal.h
// Scripts, messages, selection and the idle queue. MEL and Python are
// answered from the fake's table; every call is recorded.
#include "maya/MSelectionList.h"
#include "maya/MStatus.h"
#include "maya/MString.h"
#include "maya/MStringArray.h"
#include "maya/MTime.h"

typedef void (*MGlobalTaskFunction)(void *data);

class MAYA_HOST_API MGlobal {
public:
    enum MMayaState { kInteractive = 0, kBatch = 1, kLibraryApp = 2, kBaseUIMode = 3 };
    enum MListAdjustment { kReplaceList = 0, kXORWithList = 1, kRemoveFromList = 2, kAddToList = 3 };
    // Of the tasks waiting for an idle moment, those of higher priority run
    // first.
    enum MIdleTaskPriority { kLowIdlePriority, kNormalIdlePriority, kHighIdlePriority };
    static MStatus executeCommand(const MString &command, bool displayEnabled = false, bool undoEnabled = false);
    static MStatus executeCommand(const MString &command, int &result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString &command, MString &result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executePythonCommand(const MString &command, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MStatus executePythonCommand(const MString &command, MString &result, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MStatus executePythonCommand(const MString &command, MStringArray &result, bool displayEnabled = false,
                                        bool undoEnabled = false);
    // The one call that may come from any thread. A null function or a
    // priority outside the enumeration queues nothing.
    static MStatus executeTaskOnIdle(MGlobalTaskFunction function, void *data, MIdleTaskPriority priority);
    static void displayInfo(const MString &text);
    static void displayWarning(const MString &text);
    static void displayError(const MString &text);
    static MMayaState mayaState(MStatus *status = nullptr);
    static MStatus getActiveSelectionList(MSelectionList &list, bool orderedSelectionIfAvailable = false);
    static MStatus getSelectionListByName(const MString &name, MSelectionList &list);
    static MStatus viewFrame(const MTime &time);
};
