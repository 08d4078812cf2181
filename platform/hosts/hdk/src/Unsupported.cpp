/*
 * Turns a call the fake leaves undefined into a std::logic_error naming it.
 */
#include "UT/UT_Unsupported.h"

#include <stdexcept>
#include <string>

namespace hdk {

void Unsupported(const char *call) {
    throw std::logic_error(std::string("the fake Houdini does not define ") + call);
}

} // namespace hdk
