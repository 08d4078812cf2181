#pragma once
// The HDK layer is built with hidden symbols; only what is marked here is
// exported to the plug-ins and their tests.

#define HDK_API __attribute__((visibility("default")))
