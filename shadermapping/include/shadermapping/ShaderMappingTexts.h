#pragma once
// The two mapping texts compiled into every plug-in that translates foreign
// shading networks: which foreign node types become which core node types,
// and which foreign parameters become which core parameters. Each is one
// NUL-terminated string of lines ending in a line feed; the loader
// (ShaderMappingTables.h) gives the format.

namespace orvane {

extern const char shaderMappingTypeText[];
extern const char shaderMappingPropertyText[];

} // namespace orvane
