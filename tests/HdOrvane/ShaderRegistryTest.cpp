// The shader-registry plug-ins: the identifiers the discovery plug-in
// publishes, the empty nodes the parser makes of them, their registration as
// types with factories, the registration file beside the library, and the
// registry resolving the renderer's identifiers under the source type "ks".

#include "HdOrvaneDiscoveryPlugin.h"
#include "HdOrvaneParserPlugin.h"

#include "sdr/SdrRegistry.h"
#include "tf/TfRegistryManager.h"
#include "tf/TfType.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

#ifdef ORVANE_HOUDINI_21
// The plug-in base classes have Sdr names in this build and Ndr names in the other. The same
// strings are compared with the type system's answer and with the registration file, so both must
// follow the build.
constexpr const char *discoveryBase = "SdrDiscoveryPlugin";
constexpr const char *parserBase = "SdrParserPlugin";
#else
constexpr const char *discoveryBase = "NdrDiscoveryPlugin";
constexpr const char *parserBase = "NdrParserPlugin";
#endif

// The order counts, because the discovery test compares entry by entry. The list has 17
// identifiers, or 15 when ORVANE_HOUDINI_21 leaves out "mdl:surface" and "ruv_volume". It is built
// on the first call and shared from then on.
const std::vector<std::string> &ExpectedIdentifiers() {
    static const std::vector<std::string> identifiers = {
        "arnold:standard_surface", "arnold:image", "arnold:flat", "arnold:range", "arnold:standard_volume",
        "orv:standard_volume", "orv:aovs", "arnold:aov_write_rgb", "ND_displacement_float",
        "ND_standard_surface_surfaceshader", "ND_surface", "dielectric_bsdf",
#ifndef ORVANE_HOUDINI_21
        "mdl:surface",
#endif
        "mtlx", "ruv_hair",
#ifndef ORVANE_HOUDINI_21
        "ruv_volume",
#endif
        "OmniPBR"};
    return identifiers;
}

// Hides that the discovery method and its context type differ between the two builds, so the tests
// can be written once.
NdrNodeDiscoveryResultVec Discover(HdOrvaneDiscoveryPlugin &plugin) {
#ifdef ORVANE_HOUDINI_21
    return plugin.DiscoverShaderNodes(SdrDiscoveryPluginContext());
#else
    return plugin.DiscoverNodes(NdrDiscoveryPluginContext());
#endif
}

SdrShaderNodeUniquePtr ParseWith(HdOrvaneParserPlugin &parser, const NdrNodeDiscoveryResult &result) {
#ifdef ORVANE_HOUDINI_21
    return parser.ParseShaderNode(result);
#else
    return parser.Parse(result);
#endif
}

// Asks the same plug-in twice: the second answer must equal the first, so a call may neither add
// to an earlier result nor use it up.
TEST(ShaderRegistryPlugins, DiscoveryPublishesTheBuiltInIdentifiersInOrder) {
    HdOrvaneDiscoveryPlugin plugin;
#ifdef ORVANE_HOUDINI_21
    // In this build each discovery call prints a line. Capturing has to start before the first
    // call, and reading the captured text ends it.
    testing::internal::CaptureStdout();
#endif
    const NdrNodeDiscoveryResultVec first = Discover(plugin);
    const NdrNodeDiscoveryResultVec second = Discover(plugin);
#ifdef ORVANE_HOUDINI_21
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[HdOrvaneSdr] DiscoverShaderNodes called\n[HdOrvaneSdr] DiscoverShaderNodes called\n");
#endif
#ifdef ORVANE_HOUDINI_21
    ASSERT_EQ(first.size(), 15u);
#else
    ASSERT_EQ(first.size(), 17u);
#endif
    // The loop below indexes the results and the expected list together, so unequal sizes have to
    // stop the test here.
    ASSERT_EQ(first.size(), ExpectedIdentifiers().size());
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(ExpectedIdentifiers()[i]);
        for (const NdrNodeDiscoveryResult *result : {&first[i], &second[i]}) {
            EXPECT_EQ(result->identifier, ExpectedIdentifiers()[i]);
            EXPECT_EQ(result->name, ExpectedIdentifiers()[i]);
            EXPECT_EQ(result->version, NdrVersion(1, 0));
            EXPECT_TRUE(result->family.IsEmpty());
            // The discovery type is how the registry finds a parser for an entry, and "mtlx" is
            // one of the two types the parser accepts. The source type "ks" is what a later lookup
            // asks for.
            EXPECT_EQ(result->discoveryType, "mtlx");
            EXPECT_EQ(result->sourceType, "ks");
            EXPECT_EQ(result->uri, "<built-in>");
            EXPECT_EQ(result->resolvedUri, "<built-in>");
            EXPECT_TRUE(result->sourceCode.empty());
            EXPECT_TRUE(result->metadata.empty());
            EXPECT_TRUE(result->blindData.empty());
            EXPECT_TRUE(result->subIdentifier.IsEmpty());
        }
    }
    EXPECT_TRUE(plugin.GetSearchURIs().empty());
}

// The parser copies the identity of a result and leaves the node without inputs, outputs or source
// code. The context is "mtlx" for any result, even one whose discovery type is "mdl" and whose
// source type is "glsl".
TEST(ShaderRegistryPlugins, ParserMakesAnEmptyMtlxNodeOfAnyResult) {
    HdOrvaneParserPlugin parser;
    EXPECT_EQ(parser.GetDiscoveryTypes(), (NdrTokenVec{TfToken("mtlx"), TfToken("mdl")}));
    EXPECT_EQ(parser.GetSourceType(), "ks");

    struct Case {
        const char *what;
        NdrNodeDiscoveryResult result;
        NdrTokenMap metadata;
    };
    // Entry 6 is "orv:aovs" in both builds, since the entries that depend on the build come later
    // in the list. The plug-in made for it lives until the end of that expression, long enough for
    // the call. The second case names a sub-identifier twice, "x" in the metadata and "y" in its
    // own field, and expects "y"; an empty one is still written, as the first case shows.
    const Case cases[] = {
        {"a published entry", Discover(*std::make_unique<HdOrvaneDiscoveryPlugin>())[6],
         {{TfToken("subIdentifier"), ""}}},
        {"a foreign result keeps its identity and other metadata, its sub-identifier wins",
         NdrNodeDiscoveryResult(TfToken("acme:glow"), NdrVersion(2, 3), "glow", TfToken("fx"), TfToken("mdl"),
                                TfToken("glsl"), "file:/a.mdl", "/r/a.mdl", "code",
                                {{TfToken("subIdentifier"), "x"}, {TfToken("role"), "texture"}}, "blind",
                                TfToken("y")),
         {{TfToken("subIdentifier"), "y"}, {TfToken("role"), "texture"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SdrShaderNodeUniquePtr node = ParseWith(parser, c.result);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->GetIdentifier(), c.result.identifier);
        EXPECT_EQ(node->GetVersion(), c.result.version);
        EXPECT_EQ(node->GetName(), c.result.name);
        EXPECT_EQ(node->GetFamily(), c.result.family);
        EXPECT_EQ(node->GetContext(), "mtlx");
        EXPECT_EQ(node->GetSourceType(), c.result.sourceType);
        EXPECT_EQ(node->GetResolvedDefinitionURI(), c.result.uri);
        EXPECT_EQ(node->GetResolvedImplementationURI(), c.result.resolvedUri);
        // The second case brings the source text "code", so this shows that the parser drops it.
        EXPECT_TRUE(node->GetSourceCode().empty());
        EXPECT_TRUE(node->GetShaderInputNames().empty());
        EXPECT_TRUE(node->GetShaderOutputNames().empty());
        // Compares the whole map, so an extra entry would fail too.
        EXPECT_EQ(node->GetMetadata(), c.metadata);
    }
}

TEST(ShaderRegistryPlugins, ConcurrentDiscoveryAndParsingAgree) {
    // The registry may ask from several threads; each call builds its own
    // results over the shared tokens and lists.
    constexpr int threads = 8;
    // One slot per thread, all made before the threads start, so each worker writes to its own
    // slot and needs no lock.
    std::vector<std::vector<std::string>> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // `t` is captured by value because the loop goes on changing it while the workers run.
        workers.emplace_back([&seen, t] {
            HdOrvaneDiscoveryPlugin discovery;
            HdOrvaneParserPlugin parser;
            for (int round = 0; round < 20; ++round) {
#ifdef ORVANE_HOUDINI_21
                // Used in place of DiscoverShaderNodes, which prints a line per call and would
                // print 8 * 20 = 160 of them here.
                const NdrNodeDiscoveryResultVec results = discovery.BuiltInResults();
#else
                const NdrNodeDiscoveryResultVec results = Discover(discovery);
#endif
                // Each round starts afresh, so the comparison at the end sees the last round only.
                seen[t].clear();
                for (const NdrNodeDiscoveryResult &result : results) {
                    const SdrShaderNodeUniquePtr node = ParseWith(parser, result);
                    // A missing node is recorded as the text "null" and shows up in the
                    // comparison, so the worker never dereferences it.
                    seen[t].push_back(node ? node->GetIdentifier().GetString() + "/" +
                                                 node->GetContext().GetString() + "/" +
                                                 node->GetSourceType().GetString()
                                           : "null");
                }
            }
        });
    }
    // All workers must have finished before their slots are read.
    for (std::thread &worker : workers) worker.join();
    std::vector<std::string> expected;
    // Each entry has the form identifier/context/source type, for example "arnold:flat/mtlx/ks".
    for (const std::string &identifier : ExpectedIdentifiers()) expected.push_back(identifier + "/mtlx/ks");
    for (int t = 0; t < threads; ++t) EXPECT_EQ(seen[t], expected) << "thread " << t;
}

TEST(ShaderRegistryPlugins, LibraryRegistersBothTypesWithFactories) {
    const std::vector<std::string> libraries = TfRegistryManager::GetFunctionLibraries("TfType");
    EXPECT_EQ(std::count(libraries.begin(), libraries.end(), "HdOrvane"), 2);

    const TfType discovery = TfType::FindByName("HdOrvaneDiscoveryPlugin");
    const TfType parser = TfType::FindByName("HdOrvaneParserPlugin");
    // An unregistered name yields the unknown type, which has no base or factory to check, so the
    // test stops here in that case.
    ASSERT_FALSE(discovery.IsUnknown());
    ASSERT_FALSE(parser.IsUnknown());
    EXPECT_EQ(discovery.GetBaseTypeName(), discoveryBase);
    EXPECT_EQ(parser.GetBaseTypeName(), parserBase);
#ifdef ORVANE_HOUDINI_21
    auto *discoveryFactory = discovery.GetFactory<SdrDiscoveryPluginFactoryBase>();
    auto *parserFactory = parser.GetFactory<SdrParserPluginFactoryBase>();
#else
    auto *discoveryFactory = discovery.GetFactory<NdrDiscoveryPluginFactoryBase>();
    auto *parserFactory = parser.GetFactory<NdrParserPluginFactoryBase>();
#endif
    // GetFactory gives null when the type has no factory of the requested kind, and New is called
    // on the result below.
    ASSERT_NE(discoveryFactory, nullptr);
    ASSERT_NE(parserFactory, nullptr);
    // Each request makes a new plug-in object.
    auto first = std::unique_ptr<HdOrvaneDiscoveryPluginBase>(discoveryFactory->New());
    // Made while the first object is still alive, so different addresses prove different objects.
    // The unique_ptr takes ownership of what the factory returns.
    auto secondPlugin = std::unique_ptr<HdOrvaneDiscoveryPluginBase>(discoveryFactory->New());
    EXPECT_NE(first.get(), secondPlugin.get());
    // The factory returns a base pointer; the cast checks that the object behind it is the
    // renderer's own class.
    EXPECT_NE(dynamic_cast<HdOrvaneDiscoveryPlugin *>(first.get()), nullptr);
    auto parserObject = std::unique_ptr<HdOrvaneParserPluginBase>(parserFactory->New());
    EXPECT_NE(dynamic_cast<HdOrvaneParserPlugin *>(parserObject.get()), nullptr);
}

TEST(ShaderRegistryPlugins, RegistrationFileBesideTheLibraryDeclaresThePlugins) {
    Dl_info info{};
    // dladdr maps the address of a function to the shared library that holds it, which finds the
    // library actually loaded without a fixed path. It returns 0 on failure.
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&HdOrvaneDiscoveryPlugin::BuiltInIdentifiers), &info), 0);
    // Resolves symbolic links, so that the comparison with the path from the registration file is
    // between two canonical paths.
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname);
    std::string stem = library.stem().string();
    // The directory beside the library has its name without "lib" and the extension: libName.so
    // goes with Name/resources/plugInfo.json. The prefix is checked before three characters are
    // cut off.
    ASSERT_EQ(stem.rfind("lib", 0), 0u);
    stem = stem.substr(3);
    const std::filesystem::path file = library.parent_path() / stem / "resources" / "plugInfo.json";
    std::ifstream stream(file);
    ASSERT_TRUE(stream) << file;
    const nlohmann::json info_ = nlohmann::json::parse(stream);
    ASSERT_EQ(info_["Plugins"].size(), 1u);
    const nlohmann::json &plugin = info_["Plugins"][0];
    EXPECT_EQ(plugin["Type"], "library");
    // Root is relative to the directory of the file and LibraryPath is relative to Root; followed
    // in turn, they must lead back to the loaded library.
    const std::filesystem::path root = file.parent_path() / plugin["Root"].get<std::string>();
    EXPECT_EQ(std::filesystem::canonical(root / plugin["LibraryPath"].get<std::string>()), library);

    const nlohmann::json &types = plugin["Info"]["Types"];
    // Each type the file must declare, with its base. The first two depend on the build; the
    // render delegates' plug-ins share one base.
    const std::pair<const char *, const char *> declared[] = {
        {"HdOrvaneDiscoveryPlugin", discoveryBase}, {"HdOrvaneParserPlugin", parserBase},
        {"HdKsPlugin", "HdRendererPlugin"},         {"HdKsCPUPlugin", "HdRendererPlugin"},
        {"HdKsPluginDX", "HdRendererPlugin"},       {"HdKsPluginVulkan", "HdRendererPlugin"},
        {"HdKsPreviewPlugin", "HdRendererPlugin"},  {"HdKsRemotePlugin", "HdRendererPlugin"}};
    for (const auto &[type, base] : declared) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(types.contains(type));
        // Compared as a whole array, so the type must list exactly this one base.
        EXPECT_EQ(types[type]["bases"], nlohmann::json::array({base}));
        // The file names only types the library defines, under that base.
        EXPECT_EQ(TfType::FindByName(type).GetBaseTypeName(), base);
    }
}

// Here the real registry finds, loads and runs the plug-ins, so this covers the registration file,
// the factories, discovery and parsing in one go.
TEST(ShaderRegistryPlugins, RegistryResolvesTheRenderersIdentifiersUnderKs) {
    SdrRegistry &registry = SdrRegistry::GetInstance();
    const NdrTokenVec sources = registry.GetAllNodeSourceTypes();
    EXPECT_NE(std::find(sources.begin(), sources.end(), TfToken("ks")), sources.end());
    const NdrTokenVec identifiers = registry.GetNodeIdentifiers();
    // Equal counts mean that no other discovery plug-in adds nodes in the test's environment; one
    // that did would fail this line.
    ASSERT_EQ(identifiers.size(), ExpectedIdentifiers().size());
    for (const std::string &identifier : ExpectedIdentifiers()) {
        SCOPED_TRACE(identifier);
        const SdrShaderNode *node = registry.GetShaderNodeByIdentifierAndType(TfToken(identifier), TfToken("ks"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetContext(), "mtlx");
        EXPECT_EQ(node->GetResolvedDefinitionURI(), "<built-in>");
    }
    // A lookup needs both parts to match: a known identifier under another source type gives null,
    // and so does an unknown identifier under "ks".
    EXPECT_EQ(registry.GetShaderNodeByIdentifierAndType(TfToken("orv:aovs"), TfToken("glslfx")), nullptr);
    EXPECT_EQ(registry.GetShaderNodeByIdentifierAndType(TfToken("orv:unknown"), TfToken("ks")), nullptr);
}

} // namespace
