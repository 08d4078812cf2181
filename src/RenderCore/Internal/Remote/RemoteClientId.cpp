/*
 * Draws 64 random bits from the kernel and prints them as hexadecimal text.
 */
#include "RenderCore/Internal/Remote/RemoteClientId.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace orvane::remote {

std::string FormatClientId(uint64_t value) {
    // Sixteen digits and the terminating zero; 255 gives "ff" and 0 gives "0".
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string generate_client_id() {
    uint64_t value = 0;
    auto *bytes = reinterpret_cast<unsigned char *>(&value);
    size_t got = 0;
    while (got < sizeof value) {
        const ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
        // A signal before any byte arrived is no failure; a short read continues at got.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("cannot read the system's random source");
        got += static_cast<size_t>(n);
    }
    return FormatClientId(value);
}

} // namespace orvane::remote
