/*
 * Reads typed settings from a Configuration and substitutes the caller's default when a read
 * throws. The five Setting* readers differ only in the getter they wrap in a lambda and the type
 * name they report; Tolerant runs that lambda and handles the failure. FirstTime keeps a set
 * shared by the whole process, so a repeated problem still yields the default but logs once.
 * SettingOutOfRange shares that set for values a host put outside a range.
 */
#include "Internal/SettingReads.h"

#include "Internal/Logger.h"

#include <exception>
#include <mutex>
#include <set>
#include <string>

namespace orvane {

namespace {

std::string Shown(bool value) { return value ? "true" : "false"; }
std::string Shown(int value) { return std::to_string(value); }
std::string Shown(unsigned int value) { return std::to_string(value); }
std::string Shown(float value) { return fmt::format("{}", value); }
// Quotes make an empty or blank-padded text default visible in the warning.
std::string Shown(const std::string &value) { return "\"" + value + "\""; }

// Every read of a key warns about the same value once: the start-up, each
// rebuild and each preparation read the same keys, and a host runs for hours.
bool FirstTime(const std::string &what) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    std::lock_guard lock{mutex};
    // The lock covers lookup and insertion together, so of two threads reporting the same text
    // exactly one gets true.
    return seen.insert(what).second;
}

template <typename T, typename Read>
T Tolerant(const Configuration &settings, const std::string &key, const T &fallback, const char *expected,
           Read &&read) {
    try {
        return read();
    } catch (const std::exception &) {
        const std::string origin = settings.originOf(key);
        const std::string value = settings.valueText(key);
        // Line breaks separate the parts so that different combinations do not run together into
        // one entry. A changed value or origin makes a new entry and warns again.
        if (!FirstTime(key + '\n' + value + '\n' + origin + '\n' + expected)) return fallback;
        const std::string where = origin.empty() ? "(set by the host)" : "in " + origin;
        logger::warning("render setting \"{}\" {} holds {} ({}), not {}; the default {} is used", key, where,
                        value, settings.kindOf(key), expected, Shown(fallback));
        return fallback;
    }
}

} // namespace

bool SettingBool(const Configuration &settings, const std::string &key, bool fallback) {
    return Tolerant(settings, key, fallback, "true or false", [&] { return settings.getBool(key, fallback); });
}

int SettingInt(const Configuration &settings, const std::string &key, int fallback) {
    return Tolerant(settings, key, fallback, "a number", [&] { return settings.getInt(key, fallback); });
}

unsigned int SettingUInt(const Configuration &settings, const std::string &key, unsigned int fallback) {
    return Tolerant(settings, key, fallback, "a number", [&] { return settings.getUInt(key, fallback); });
}

float SettingFloat(const Configuration &settings, const std::string &key, float fallback) {
    return Tolerant(settings, key, fallback, "a number", [&] { return settings.getFloat(key, fallback); });
}

std::string SettingString(const Configuration &settings, const std::string &key, const std::string &fallback) {
    return Tolerant(settings, key, fallback, "text", [&] { return settings.getString(key, fallback); });
}

float SettingOutOfRange(const std::string &field, float value, float low, float high, float used) {
    // The "range" ending keeps these entries apart from those of Tolerant. The limits are not part
    // of the entry, so the same field and value with other limits stays silent.
    if (FirstTime(field + '\n' + Shown(value) + "\nrange"))
        logger::warning("render setting \"{}\" holds {} (set by the host), outside {} to {}; {} is used", field,
                        Shown(value), Shown(low), Shown(high), Shown(used));
    return used;
}

} // namespace orvane
