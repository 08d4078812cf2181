// The AOV names a host may ask for: a misspelt name is refused with the
// names it was probably meant to be, and every name of the list, its
// statistics and sizes, every light-path rule form and a scene's and a
// host's own names are taken.
#include "Internal/AOVRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

// The message of refusing `requests`; empty when they are taken.
std::string Refusal(const std::vector<std::string> &requests, const std::vector<std::string> &custom = {},
                    const std::vector<std::string> &host = {}) {
    try {
        CheckAOVRequests(requests, custom, host);
    } catch (const AOVRequestError &e) {
        return e.what();
    }
    return "";
}

TEST(AOVRequests, AnUnknownNameIsRefusedWithTheNearestNames) {
    const struct {
        std::vector<std::string> requests;
        const char *message;
    } cases[] = {
        {{"normals"}, "unknown AOV \"normals\" (did you mean \"normal\"?)"},
        {{"Depth"}, "unknown AOV \"Depth\" (did you mean \"depth\"?)"},
        {{"albdo_mse@2"}, "unknown AOV \"albdo_mse@2\" (did you mean \"albedo_mse@2\"?)"},
        {{"difuse_d_*"}, "unknown AOV \"difuse_d_*\" (did you mean \"diffuse_d_*\""},
        {{"difuse_d_*"}, "?): neither an AOV of the renderer nor a light-path rule ('difuse' is no light-path "
                         "component)"},
        {{"diffuse+specularr_i_*"}, "('specularr' is no light-path component)"},
        {{"nothing like it"}, "unknown AOV \"nothing like it\""},
        {{"diffuse direct"}, "ask for \"diffuse_d_*\""},
        {{"subsurface_mse"}, "ask for \"sss_*_mse\""},
        {{"albedo@x"}, "AOV \"albedo@x\": \"@\" takes a whole number"},
        {{"albedo@-1"}, "not \"-1\""},
        {{"albedo@"}, "\"@\" takes a whole number"},
        {{"crypto_mat@2"}, "a cryptomatte AOV has the render's size"},
        {{"albedo", "normals", "Depth"}, "\"normals\" (did you mean \"normal\"?); unknown AOV \"Depth\""},
    };
    for (const auto &c : cases) {
        const std::string message = Refusal(c.requests);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.requests.back() << ": " << message;
    }
    // Nothing near enough, nothing offered.
    EXPECT_EQ(Refusal({"nothing like it"}).find("did you mean"), std::string::npos);
    // The scene's and the host's names are offered as well.
    EXPECT_NE(Refusal({"maks"}, {"mask"}).find("(did you mean \"mask\"?)"), std::string::npos);
    EXPECT_NE(Refusal({"colour"}, {}, {"color"}).find("(did you mean \"color\"?)"), std::string::npos);
}

TEST(AOVRequests, EveryListedNameAndEveryRuleFormIsTaken) {
    std::vector<std::string> taken;
    for (const AOVRequestName &n : AOVRequestNames()) {
        EXPECT_NE(n.meaning, "") << n.name;
        const std::string name = n.name == "debug_N" ? "debug_3" : n.name;
        taken.insert(taken.end(), {name, name + "_var", name + "_mse@2", name + "@0"});
        // The beauty and the cryptomattes have the render's size.
        if (name != "beauty" && name != "crypto_prim" && name != "crypto_mat") taken.push_back(name + "@2");
    }
    taken.insert(taken.end(), {"*_*", "diffuse+specular_i_*", "specular_i_key", "emission_d", "transmission_*_*",
                               "volume_i_rim_extra", "sss_d_*_mse@2", "mask", "mask_var@2", "color"});
    for (const std::string &name : taken) EXPECT_EQ(Refusal({name}, {"mask"}, {"color"}), "") << name;
    EXPECT_EQ(Refusal(taken, {"mask"}, {"color"}), "");
    // A host's own names stand as they are.
    EXPECT_NE(Refusal({"color_var"}, {}, {"color"}), "");
}

} // namespace
} // namespace orvane
