#pragma once
// pixkit is built with hidden symbols, so the copies of its libraries' inline
// code stay private to it; only what is marked here is exported.

#define PIXKIT_API __attribute__((visibility("default")))
