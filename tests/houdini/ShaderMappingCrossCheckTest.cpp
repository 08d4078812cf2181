// The operators' names are the keys the Hydra delegate reads them by: each
// operator name is a type of the mapping tables, each parameter name (and
// the volume's parameterless "density" input) a property of that type, and
// the volume and AOV operators are among the shader registry's built-in
// identifiers. A rename on one side shows here.

#include "HoudiniTestSupport.h"

#include "HdOrvaneDiscoveryPlugin.h"

#include "shadermapping/ShaderMappingTables.h"

#include <algorithm>

namespace orvhou::test {
namespace {

class ShaderMappingCrossCheck : public LoadedPlugin {};

TEST_F(ShaderMappingCrossCheck, EveryOperatorAndParameterIsAMappingKey) {
    const orvane::ShaderTypeMap &types = orvane::MappedNodeTypes();
    const orvane::ShaderPropertyMap &properties = orvane::MappedProperties();
    ASSERT_EQ(hdk::testing::Operators(table).size(), std::size(OperatorNames));
    int made = 0;
    for (const char *name : OperatorNames) {
        SCOPED_TRACE(name);
        const std::string nodeName = "check" + std::to_string(made++);
        EXPECT_TRUE(types.count(name));
        std::vector<std::string> keys;
        for (const hdk::testing::ParameterView &parameter : hdk::testing::Parameters(node(name, nodeName.c_str())))
            keys.push_back(parameter.name);
        if (std::string(name) == "orv:standard_volume") keys.push_back("density");
        EXPECT_FALSE(keys.empty());
        for (const std::string &key : keys) EXPECT_TRUE(properties.count(std::string(name) + ":" + key)) << key;
    }
}

TEST_F(ShaderMappingCrossCheck, VolumeAndAovOperatorsArePublishedToTheShaderRegistry) {
    const std::vector<std::string> &identifiers = HdOrvaneDiscoveryPlugin::BuiltInIdentifiers();
    for (const char *name : {"orv:standard_volume", "orv:aovs"})
        EXPECT_NE(std::find(identifiers.begin(), identifiers.end(), name), identifiers.end()) << name;
}

} // namespace
} // namespace orvhou::test
