#pragma once
// USD's diagnostics: coding errors (a caller's mistake), runtime errors and
// warnings. The fake records each posted message; tests read them back.

#include "USD_API.h"

#include <string>

USD_API void TfPostCodingError(const std::string &message);
USD_API void TfPostRuntimeError(const std::string &message);
USD_API void TfPostWarning(const std::string &message);
// printf-style formatting of the messages below.
USD_API std::string TfStringPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

#define TF_CODING_ERROR(...) TfPostCodingError(TfStringPrintf(__VA_ARGS__))
#define TF_RUNTIME_ERROR(...) TfPostRuntimeError(TfStringPrintf(__VA_ARGS__))
#define TF_WARN(...) TfPostWarning(TfStringPrintf(__VA_ARGS__))
