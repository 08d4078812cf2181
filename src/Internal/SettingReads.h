#pragma once
// Reads of the settings that a settings file ("renderer.ini") or a host may
// hold: every read at start-up, preparation and rebuild goes through these.
// A key whose value has a kind the typed getter rejects (`jit = 1`,
// `time = now`) must not take a host down: it is a warning that names the
// key, where the value came from (the file and line, or the host) and the
// type expected (once per process for each key, value and origin), and the
// default is used. The typed getters of Configuration still throw for
// callers that read their own documents.

#include "Internal/Configuration.h"

#include <string>

namespace orvane {

bool SettingBool(const Configuration &settings, const std::string &key, bool fallback);
int SettingInt(const Configuration &settings, const std::string &key, int fallback);
unsigned int SettingUInt(const Configuration &settings, const std::string &key, unsigned int fallback);
float SettingFloat(const Configuration &settings, const std::string &key, float fallback);
std::string SettingString(const Configuration &settings, const std::string &key, const std::string &fallback);

// A typed field that a host set outside the range the core renders (the
// command line and settings files refuse such values; a host's API sets the
// field directly): a warning that names the field, its value, the range
// and the value used instead, once per process for each field and value.
// Returns `used`.
float SettingOutOfRange(const std::string &field, float value, float low, float high, float used);

} // namespace orvane
