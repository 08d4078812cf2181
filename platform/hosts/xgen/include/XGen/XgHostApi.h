#pragma once
// Not an SDK header: the layer's export macro.
// The XGen layer is built with hidden symbols; only what is marked here is
// exported to the plug-in and the tests.
#define XGEN_HOST_API __attribute__((visibility("default")))

// Marks a declaration the real XGen SDK lacks, kept for the fake host and the
// tests. In plug-in code (ORVANE_HOST_PLUGIN_CODE, cmake/HostSdkCheck.cmake)
// a use of one fails the build.
#if defined(ORVANE_HOST_PLUGIN_CODE)
#define XGEN_NOT_IN_SDK [[deprecated("not in the XGen SDK")]]
#else
#define XGEN_NOT_IN_SDK
#endif
