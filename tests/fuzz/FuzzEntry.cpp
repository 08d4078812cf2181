// libFuzzer's entry points for one target (linked with -fsanitize=fuzzer).
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    orvane::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    orvane::fuzz::FuzzOne(data, size);
    return 0;
}
