/*
 * Builds the husk token table once at load and publishes it through a constant pointer.
 */
#include "HUSD/XUSD_Tokens.h"

namespace {

HusdHuskTokensType MakeHuskTokens() {
    HusdHuskTokensType t;
    for (int i = 1; i <= 18; ++i)
        t.allTokens.push_back("husk:setting" + std::to_string(i));
    // The camera token is in the list too, which ends with 20 entries: 18 settings, camera and
    // frame.
    t.camera = "husk:camera";
    t.allTokens.push_back(t.camera);
    t.allTokens.push_back("husk:frame");
    return t;
}

const HusdHuskTokensType HuskTokens = MakeHuskTokens();

} // namespace

const HusdHuskTokensType *const HusdHuskTokens = &HuskTokens;
