#pragma once
// The client id of claim and heartbeat messages: an unsigned 64-bit number
// from the operating system's random source, written in lower-case
// hexadecimal without prefix or leading zeros (1 to 16 characters). It only
// tells a node's reservations apart; it is sent in the clear and is no
// credential.

#include <cstdint>
#include <string>

namespace orvane::remote {

// A new id. Throws std::runtime_error when the system's random source
// cannot be read.
std::string generate_client_id();

// The text form of an id value.
std::string FormatClientId(uint64_t value);

} // namespace orvane::remote
