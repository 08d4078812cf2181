#pragma once
// The viewer layer is built with hidden symbols; only what is marked here is
// exported.

#define GLIMPSE_API __attribute__((visibility("default")))
