#pragma once
// Not an SDK header: the layer's export macro and its mark for what the SDK lacks.
// The Maya layer is built with hidden symbols; only what is marked here is
// exported to the plug-in and the tests.

#define MAYA_HOST_API __attribute__((visibility("default")))

// Marks a declaration the real Maya SDK lacks, kept for the fake host and the
// tests. In plug-in code (ORVANE_HOST_PLUGIN_CODE, cmake/HostSdkCheck.cmake)
// a use of one fails the build.
#if defined(ORVANE_HOST_PLUGIN_CODE)
#define MAYA_NOT_IN_SDK [[deprecated("not in the Maya SDK")]]
#else
#define MAYA_NOT_IN_SDK
#endif
