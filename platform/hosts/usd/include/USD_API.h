#pragma once
// The USD layer is built with hidden symbols; only what is marked here is
// exported to the plug-ins and their tests.

#define USD_API __attribute__((visibility("default")))
