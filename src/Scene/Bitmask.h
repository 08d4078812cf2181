#pragma once
// A set of bits of an enumeration, held as one 32-bit integer: what changed
// about one geometry (Scene::GEOM_MODIFICATION_FLAG) and similar masks.

#include <cstdint>

namespace orvane {

template <typename E>
class Bitmask {
public:
    constexpr Bitmask() noexcept = default;
    constexpr Bitmask(E e) noexcept : bits(static_cast<uint32_t>(e)) {}

    constexpr Bitmask &operator|=(const Bitmask &other) noexcept {
        bits |= other.bits;
        return *this;
    }
    constexpr Bitmask &operator&=(E e) noexcept {
        bits &= static_cast<uint32_t>(e);
        return *this;
    }

    // Implicit towards the enumeration, so a mask compares with an
    // enumerator; explicit towards int to keep comparisons unambiguous.
    constexpr operator E() const noexcept { return static_cast<E>(bits); }
    constexpr explicit operator int() const noexcept { return static_cast<int>(bits); }
    constexpr uint32_t Value() const noexcept { return bits; }

private:
    uint32_t bits = 0;
};

} // namespace orvane
