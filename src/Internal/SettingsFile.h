#pragma once
// The typed reader of the key=value settings file ("renderer.ini"): the rules
// behind Configuration::parse, and a tolerant variant for host-facing callers.
//
// A line is trimmed; empty lines and lines starting with ';' or '#' are comments;
// everything from the first ';' or '#' on is an end-of-line comment; the key is
// the text before the first '=', the value the text after it, both trimmed; a
// line without '=' or with an empty key is ignored. The value is typed by the
// first rule that matches: "true"/"false" a boolean, isInteger a 32-bit integer,
// isFloat a float, anything else text.

#include "Internal/Configuration.h"

#include <string>

// Not empty, at most one leading sign, at least one character after it, and
// every character after the sign a decimal digit.
bool isInteger(const std::string &text);

// An optional sign, then digits, at most one '.', and at most one 'e'/'E' which
// may be followed by one sign. Accepts strings without digits such as "." or "e";
// the conversion then rejects them.
bool isFloat(const std::string &text);

namespace orvane {

// The path of a settings file: the library folder, "/", the file name.
std::string SettingsFilePath(const std::string &fileName);

// Types and stores one line of a settings file exactly as parse does, and tells
// whether it stored a value; a non-empty `origin` is recorded as the value's
// origin (Configuration::originOf). Throws as parse does: std::out_of_range
// ("stoi argument out of range", "stof argument out of range"),
// std::invalid_argument ("invalid stof argument"), or the JSON library's type
// errors.
bool ApplySettingsLine(Configuration &config, std::string line, const std::string &origin = {});

// The origin recorded for a value read from line `line` of the file `path`.
std::string SettingsFileOrigin(const std::string &path, unsigned line);

// Like Configuration::parse, but a line that fails is logged with the file, the
// line number and the reason, and the other lines are still read: a typo in a
// settings file must never take down a host application. Returns the number of
// rejected lines.
unsigned ParseSettingsFileTolerant(Configuration &config, const std::string &fileName);

} // namespace orvane
