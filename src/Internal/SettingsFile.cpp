/*
 * Turns key=value text into typed entries of a Configuration. ApplySettingsLine does the work for
 * one line: it strips comments, splits at the first '=', picks a type and stores the value with
 * its origin. Two loops feed it from a file: ParseSettingsFileTolerant catches the failure of each
 * line and goes on, while Configuration::parse lets the first failure escape to its caller. Both
 * treat a file that cannot be opened as having no settings.
 */
#include "Internal/SettingsFile.h"

#include "Internal/Logger.h"
#include "Internal/Utility/FileUtils.h"
#include "Internal/Utility/StringUtils.h"

#include <charconv>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <system_error>

bool isInteger(const std::string &text) {
    if (text.empty()) return false;
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

bool isFloat(const std::string &text) {
    if (text.empty()) return false;
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size()) return false;
    bool seenPoint = false, seenExponent = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '.') {
            if (seenPoint) return false;
            seenPoint = true;
        } else if (c == 'e' || c == 'E') {
            if (seenExponent) return false;
            seenExponent = true;
            // Steps over the exponent's sign, which the loop would otherwise reject: in "1e-3" the
            // '-' is skipped here and the scan resumes at '3'.
            if (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) ++i;
        } else {
            return false;
        }
    }
    return true;
}

namespace orvane {

namespace {

int ToInt(const std::string &text) {
    try {
        return std::stoi(text);
    } catch (const std::out_of_range &) {
        // Thrown anew to fix the message, since the text of the library's own exception varies
        // between implementations and this one ends up in the log.
        throw std::out_of_range("stoi argument out of range");
    }
}

// The longest number at the start of the text, as the standard string-to-float
// conversion reads it, but independent of the process locale: a host that set
// a locale with a decimal comma must not change what "0.5" means.
float ToFloat(const std::string &text) {
    const char *first = text.data();
    const char *last = text.data() + text.size();
    if (first != last && *first == '+') ++first; // from_chars takes no '+'
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument) throw std::invalid_argument("invalid stof argument");
    // For example "1e99" passes isFloat but exceeds the largest float, so it ends here.
    if (ec == std::errc::result_out_of_range) throw std::out_of_range("stof argument out of range");
    return value;
}

} // namespace

std::string SettingsFilePath(const std::string &fileName) { return utility::GetLibraryDirectory() + "/" + fileName; }

std::string SettingsFileOrigin(const std::string &path, unsigned line) {
    return path + ", line " + std::to_string(line);
}

bool ApplySettingsLine(Configuration &config, std::string line, const std::string &origin) {
    TrimWhitespace(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') return false;
    if (const auto comment = line.find_first_of(";#"); comment != std::string::npos) {
        line.erase(comment);
        TrimWhitespace(line);
        if (line.empty()) return false;
    }
    // Only the first '=' splits, so "a=b=c" stores "b=c" under "a".
    const auto equals = line.find('=');
    if (equals == std::string::npos) return false;
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    TrimWhitespace(key);
    TrimWhitespace(value);
    if (key.empty()) return false;

    // The order matters: isFloat also accepts plain digits, so isInteger must be asked first or
    // "5" would become a float. "1e3" fails isInteger and is stored as the float 1000; an empty
    // value fails every test and is stored as empty text.
    if (value == "true" || value == "false") config.setBool(key, value == "true");
    else if (isInteger(value)) config.setInt(key, ToInt(value));
    else if (isFloat(value)) config.setFloat(key, ToFloat(value));
    else config.setString(key, value);
    // Comes after the store, so a line whose conversion throws records no origin.
    if (!origin.empty()) config.setOrigin(key, origin);
    return true;
}

unsigned ParseSettingsFileTolerant(Configuration &config, const std::string &fileName) {
    const std::string path = SettingsFilePath(fileName);
    std::ifstream file(path);
    if (!file) return 0;
    unsigned rejected = 0;
    unsigned number = 0;
    for (std::string line; std::getline(file, line);) {
        // Counted before the line is applied, and for blank and comment lines too, so the number
        // matches what an editor shows.
        ++number;
        try {
            ApplySettingsLine(config, line, SettingsFileOrigin(path, number));
        } catch (const std::exception &e) {
            ++rejected;
            logger::warning("Settings file '{}', line {}: {}; the line is ignored", path, number, e.what());
        }
    }
    return rejected;
}

void Configuration::parse(const std::string &fileName) {
    const std::string path = SettingsFilePath(fileName);
    std::ifstream file(path);
    if (!file) return;
    unsigned number = 0;
    // With no catch here, a line that throws leaves the earlier lines stored and the later ones
    // unread.
    for (std::string line; std::getline(file, line);) ApplySettingsLine(*this, line, SettingsFileOrigin(path, ++number));
}

} // namespace orvane
