/*
 * Runs the file and path helpers against real temporary folders, fixed path strings and altered
 * environment variables. The cache folder tests first point XDG_CACHE_HOME or HOME at a TempFolder
 * through ScopedEnv, so the results don't depend on the user's own cache, and ModeOf reads back
 * the permissions. The environment and the library folder override are shared by the whole
 * process, so a test that changes them has to put them back before it ends.
 */
#include "Internal/Utility/FileUtils.h"

#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<std::string> &value) : name(name) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not survive a change to the environment.
        if (const char *old = std::getenv(name)) previous = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (previous) setenv(name, previous->c_str(), 1);
        else unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char *name;
    // Empty means the variable was not set at all, which differs from set to an empty value: the
    // destructor then unsets it.
    std::optional<std::string> previous;
};

mode_t ModeOf(const fs::path &p) {
    // lstat describes a symbolic link itself, not its target. If it fails, the expectation is
    // recorded but the test goes on, and the zeroed struct yields mode 0.
    struct stat info{};
    EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p;
    return info.st_mode & 0777;
}

TEST(FileUtils, FileExistsForFilesAndFolders) {
    test::TempFolder folder;
    EXPECT_TRUE(utility::FileExists(folder.path.string()));
    EXPECT_TRUE(utility::FileExists(folder.Write("f.txt", "x")));
    EXPECT_FALSE(utility::FileExists((folder.path / "missing").string()));
}

TEST(FileUtils, LibraryDirectoryHoldsTheLibraryAndCanBeOverridden) {
    const std::string real = utility::GetLibraryDirectory();
    EXPECT_TRUE(fs::exists(fs::path(real) / "liborvane.so")) << real;
    // The baseline's folder, also where this process runs the optimised copy.
    EXPECT_NE(fs::path(real).parent_path().filename(), "glibc-hwcaps") << real;
    utility::OverrideLibraryDirectory("/some/where");
    EXPECT_EQ(utility::GetLibraryDirectory(), "/some/where");
    // This ends the override, so the lookup must give the first answer again and no later test
    // sees the fake folder.
    utility::OverrideLibraryDirectory("");
    EXPECT_EQ(utility::GetLibraryDirectory(), real);

    EXPECT_EQ(utility::DirectoryOfFile("/a/b/lib.so"), "/a/b");
    EXPECT_EQ(utility::DirectoryOfFile("/lib.so"), "");
    // A backslash counts as a separator as well, and a name without any separator comes back
    // unchanged.
    EXPECT_EQ(utility::DirectoryOfFile("C:\\bin\\orvane.dll"), "C:\\bin");
    EXPECT_EQ(utility::DirectoryOfFile("lib.so"), "lib.so");
}

// Two levels go when the file sits in a level folder inside glibc-hwcaps:
// /opt/orvane/lib/glibc-hwcaps/x86-64-v3/liborvane.so loses both and gives /opt/orvane/lib. The
// paths are plain strings; none of them is created.
TEST(FileUtils, LibraryFolderOfAnOptimisedCopyIsTheBaselines) {
    struct Case {
        const char *file;
        const char *folder;
    } cases[] = {
        {"/opt/orvane/lib/liborvane.so", "/opt/orvane/lib"},
        {"/opt/orvane/lib/glibc-hwcaps/x86-64-v3/liborvane.so", "/opt/orvane/lib"},
        {"/opt/orvane/lib/glibc-hwcaps/x86-64-v4/liborvane.so", "/opt/orvane/lib"},
        {"/glibc-hwcaps/x86-64-v3/liborvane.so", ""}, // the root folder
        // Only a level folder inside a folder of exactly that name.
        {"/opt/glibc-hwcaps/liborvane.so", "/opt/glibc-hwcaps"},
        {"/opt/my-glibc-hwcaps/x86-64-v3/liborvane.so", "/opt/my-glibc-hwcaps/x86-64-v3"},
        {"/opt/glibc-hwcaps.old/x86-64-v3/liborvane.so", "/opt/glibc-hwcaps.old/x86-64-v3"},
    };
    for (const Case &c : cases) EXPECT_EQ(utility::LibraryDirectoryOfFile(c.file), c.folder) << c.file;
}

TEST(FileUtils, TempSubdirectoryIsPrivateAndPerUser) {
    test::TempFolder home;
    // The cache folder does not exist yet, so the call below has to create the whole chain.
    ScopedEnv xdg("XDG_CACHE_HOME", (home.path / "cache").string());
    const fs::path sub = utility::GetTempSubdirectory("orvane_cache");
    EXPECT_EQ(sub, home.path / "cache" / "orvane" / "orvane_cache");
    EXPECT_TRUE(fs::is_directory(sub));
    EXPECT_EQ(ModeOf(sub.parent_path()), 0700);
    EXPECT_EQ(ModeOf(sub), 0700);

    // Existing folders are returned untouched.
    home.Write("cache/orvane/orvane_cache/marker", "m");
    EXPECT_EQ(utility::GetTempSubdirectory("orvane_cache"), sub);
    EXPECT_TRUE(fs::exists(sub / "marker"));

    // A folder of ours with loose permissions is narrowed.
    fs::permissions(sub.parent_path(), fs::perms(0755));
    utility::GetTempSubdirectory("orvane_cache");
    EXPECT_EQ(ModeOf(sub.parent_path()), 0700);
}

TEST(FileUtils, TempSubdirectoryRefusesUnsafeOrWrongPaths) {
    test::TempFolder home;
    ScopedEnv xdg("XDG_CACHE_HOME", home.path.string());
    fs::create_directory(home.path / "orvane");
    home.Write("orvane/file", "x");
    try {
        utility::GetTempSubdirectory("file");
        // Without this line the test would pass silently if nothing were thrown. The try block is
        // used so that the message can be compared too.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), "Path exists but is not a directory: " + (home.path / "orvane" / "file").string());
    }
    // The argument must be a single folder name; "../escape", for example, would lead out of the
    // orvane folder.
    for (const char *bad : {"", ".", "..", "a/b", "../escape"})
        EXPECT_THROW(utility::GetTempSubdirectory(bad), std::runtime_error) << bad;

    // A planted symbolic link in place of the cache folder is refused, not followed.
    test::TempFolder other;
    // This hides the value set by xdg. Destruction in reverse order brings back the first folder,
    // then the original value.
    ScopedEnv xdg2("XDG_CACHE_HOME", other.path.string());
    fs::create_directory(other.path / "target");
    fs::create_directory_symlink(other.path / "target", other.path / "orvane");
    EXPECT_THROW(utility::GetTempSubdirectory("orvane_cache"), std::runtime_error);
    // The refusal must come before anything is created through the link.
    EXPECT_FALSE(fs::exists(other.path / "target" / "orvane_cache"));

    // A cache folder owned by someone else is refused (only testable as root).
    if (geteuid() == 0) {
        test::TempFolder third;
        ScopedEnv xdg3("XDG_CACHE_HOME", third.path.string());
        fs::create_directory(third.path / "orvane");
        // An assertion, since with a failed chown the folder would still be ours and the next
        // check would fail for the wrong reason.
        ASSERT_EQ(::chown((third.path / "orvane").c_str(), 65534, 65534), 0);
        EXPECT_THROW(utility::GetTempSubdirectory("orvane_cache"), std::runtime_error);
    }
}

TEST(FileUtils, TempFolderFallsBackToHomeAndIgnoresRelativeXdg) {
    test::TempFolder home;
    ScopedEnv xdg("XDG_CACHE_HOME", std::string("relative/cache"));
    ScopedEnv h("HOME", home.path.string());
    // The result already includes the orvane level, the one GetTempSubdirectory places its folders
    // in.
    EXPECT_EQ(get_system_temp_directory(), home.path / ".cache" / "orvane");
}

TEST(FileUtils, FilterStringHasTheDialogLayout) {
    using namespace std::string_literals;
    const auto one = buildFilterString("*.ovs");
    // The s suffix keeps the embedded nulls, where a plain C string would end at the first one.
    // Label and pattern each end in a null, and one more closes the list.
    EXPECT_EQ(std::string(one.begin(), one.end()), "(*.ovs)\0*.ovs\0\0"s);
    const auto two = buildFilterString("*.ovs|");
    // The trailing bar starts a second, empty entry, which yields the label "()" and an empty
    // pattern.
    EXPECT_EQ(std::string(two.begin(), two.end()), "(*.ovs)\0*.ovs\0()\0\0\0"s);
}

TEST(FileUtils, LocaleFromTheEnvironment) {
    struct Case {
        std::optional<std::string> lcAll, lcMessages, lang;
        const char *expected;
    };
    // The first variable that is set wins, in the order LC_ALL, LC_MESSAGES, LANG. "de_DE@euro"
    // drops the part from the @ and turns the underscore into a hyphen, giving "de-DE".
    const Case cases[] = {
        {std::nullopt, std::nullopt, "en_US.UTF-8", "en-US"},
        {"de_DE@euro", std::nullopt, "en_US.UTF-8", "de-DE"},
        {std::nullopt, "fr_CA", "en_US", "fr-CA"},
        {std::nullopt, std::nullopt, "C", "en"},
        {std::nullopt, std::nullopt, "POSIX", "en"},
        {std::nullopt, std::nullopt, std::nullopt, "en"},
    };
    for (const auto &c : cases) {
        // All three are set or unset for each row, so the locale of the machine running the test
        // cannot leak in.
        ScopedEnv a("LC_ALL", c.lcAll), m("LC_MESSAGES", c.lcMessages), l("LANG", c.lang);
        EXPECT_EQ(utility::SystemLocaleString(), c.expected) << c.lang.value_or("<unset>");
    }
}

} // namespace
} // namespace orvane
