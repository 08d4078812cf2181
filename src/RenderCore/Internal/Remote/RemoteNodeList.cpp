#include "RenderCore/Internal/Remote/RemoteNodeList.h"

#include "Internal/Utility/FileUtils.h"
#include "RenderCore/Internal/Remote/RemoteLog.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvane::remote {

namespace {

// The port text after the colon: optional blanks and sign, then decimal
// digits up to the first other character.
uint16_t ParsePort(const std::string &text, const std::string &line) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t digitsStart = i;
    uint64_t value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (value <= 65535) value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        ++i;
    }
    if (i == digitsStart) throw std::invalid_argument("node list: no port number in line '" + line + "'");
    if (negative || value == 0 || value > 65535)
        throw std::out_of_range("node list: port out of range 1 to 65535 in line '" + line + "'");
    return static_cast<uint16_t>(value);
}

} // namespace

std::string DefaultNodeListPath() { return utility::GetLibraryDirectory() + "/" + kNodeListFileName; }

std::vector<net::Endpoint> ParseNodeListText(const std::string &text, uint16_t defaultPort) {
    std::vector<net::Endpoint> entries;
    std::istringstream lines{text};
    std::string line;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t\r\n");
        if (start == std::string::npos) continue;
        const std::string rest = line.substr(start);
        if (rest[0] == '#') continue;
        const size_t colon = rest.find(':');
        // A host name holds no blanks: trailing ones (a CRLF line end) go.
        std::string host = rest.substr(0, colon);
        host.erase(host.find_last_not_of(" \t\r\n") + 1);
        const uint16_t port = colon == std::string::npos ? defaultPort : ParsePort(rest.substr(colon + 1), line);
        entries.push_back({std::move(host), port});
    }
    return entries;
}

std::optional<std::vector<net::Endpoint>> ParseNodeListFile(const std::string &path, uint16_t defaultPort) {
    std::error_code ec;
    std::ifstream file;
    if (std::filesystem::is_regular_file(path, ec)) file.open(path);
    if (!file.is_open()) {
        remote_log_error("failed to open " + path);
        return std::nullopt;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        remote_log_error("failed to open " + path);
        return std::nullopt;
    }
    std::vector<net::Endpoint> entries = ParseNodeListText(content.str(), defaultPort);
    remote_log("parsed " + std::to_string(entries.size()) + " nodes from " + path);
    return entries;
}

} // namespace orvane::remote
