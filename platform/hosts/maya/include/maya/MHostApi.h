#pragma once
// The Maya layer is built with hidden symbols; only what is marked here is
// exported to the plug-in and the tests.

#define MAYA_HOST_API __attribute__((visibility("default")))
