// Streamline's start-up: what slInit is told, what is reported either way,
// and that the shut-down follows.
#include "RenderCore/Internal/StreamlineInitializer.h"

#include "Internal/Support/LogCapture.h"

#include <streamline/SlTestHooks.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace orvane::test {
namespace {

TEST(StreamlineInitializer, AsksForDLSSWithTheFolderInUtf16AndShutsDown) {
    // The hooks' record outlives a test, so it is cleared first. The shut-down count and the
    // preferences read below then belong to this initializer alone.
    sl_test::Reset();
    LogCapture log("%l %v");
    {
        // "/tmp/Ünï €𝄞": two-, three- and four-byte UTF-8 characters.
        const StreamlineInitializer init{"/tmp/\xC3\x9Cn\xC3\xAF \xE2\x82\xAC\xF0\x9D\x84\x9E"};
        // No init result was set after Reset, and slInit then fails. The arguments and the error
        // path are thus covered by one start.
        EXPECT_FALSE(init.Started());
        EXPECT_EQ(sl_test::ShutdownCalls(), 0u);
    }
    EXPECT_EQ(sl_test::ShutdownCalls(), 1u) << "the destructor shuts Streamline down, started or not";
    const sl_test::SeenPreferences p = sl_test::LastPreferences();
    ASSERT_EQ(p.pluginPaths.size(), 1u);
    // The last character lies beyond U+FFFF, so it must arrive as a surrogate pair (D834 DD1E),
    // not as one unit.
    EXPECT_EQ(p.pluginPaths[0], std::u16string(u"/tmp/\u00DCn\u00EF \u20AC\U0001D11E/sl"));
    EXPECT_EQ(p.features, std::vector<sl::Feature>{sl::kFeatureDLSS}) << "one feature, and only one announced";
    EXPECT_EQ(p.logLevel, sl::LogLevel::eVerbose);
    EXPECT_FALSE(p.showConsole);
    EXPECT_TRUE(p.logMessageCallback);
    EXPECT_FALSE(p.logsAndDataPath || p.allocateCallback || p.releaseCallback || p.projectId);
    EXPECT_EQ(p.flags, 0x49u);
    EXPECT_EQ(p.engine, sl::EngineType::eCustom);
    EXPECT_EQ(p.engineVersion, "0.1");
    EXPECT_EQ(p.renderAPI, sl::RenderAPI::eD3D12);
    EXPECT_EQ(p.sdkVersion, sl::MakeSDKVersion(2, 4, 15));
    EXPECT_EQ(log.Text(), "info /tmp/\xC3\x9Cn\xC3\xAF \xE2\x82\xAC\xF0\x9D\x84\x9E/sl\nerror error init streamline\n");
}

TEST(StreamlineInitializer, ReportsASuccessfulStartInTheLog) {
    sl_test::Reset();
    sl_test::SetInitResult(sl::Result::eOk);
    LogCapture log;
    const StreamlineInitializer init{""};
    EXPECT_TRUE(init.Started());
    EXPECT_EQ(log.Text(), "/sl\nstreamline initialized.\n") << "an empty working path";
    // `init` is still alive here and shuts down after this Reset, at the end of the scope. The
    // count it leaves is why a test that reads the count has to reset first.
    sl_test::Reset();
}

TEST(StreamlineInitializer, IllFormedUtf8BecomesReplacementCharacters) {
    // The literal is split because "\xFFb" would be read as one hex escape. FF starts no UTF-8
    // sequence and C3 lacks its second byte, so each gives one U+FFFD.
    EXPECT_EQ(StreamlineInitializer::Utf16("a\xFF" "b\xC3"), std::u16string(u"a\uFFFDb\uFFFD"));
    // C0 AF would decode to "/" if overlong forms were accepted. Each of the two bytes is replaced
    // by itself.
    EXPECT_EQ(StreamlineInitializer::Utf16("\xC0\xAF"), std::u16string(u"\uFFFD\uFFFD")) << "an overlong form";
}

} // namespace
} // namespace orvane::test
