// What Houdini reads of the plug-in: the operator table its entry fills,
// the version exports, the names it finds them by, and that the library
// brings nothing of the renderer with it.

#include "HoudiniTestSupport.h"

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace orvhou::test {
namespace {

// Four tests in one binary cover the plug-in's entry. The first inspects a table and network
// prepared by the fixture, while the second hands newVopOperator a table that already holds one of
// its names. The last goes from the address of newVopOperator to the library file on disk, parses
// that file's ELF sections into a DynamicSection, and checks its exported and needed names.
// Lookups that later lines depend on use ASSERT, so a failure ends the test before a null pointer
// or a wrong index is used.
TEST_F(LoadedPlugin, AddsTheFiveOperatorsInOrderWithTheirSettings) {
    struct Expected {
        const char *name;
        const char *label;
    };
    // Row order is part of the check, since row i is compared with operator i of the table.
    const Expected expected[] = {
        {"orv:standard_volume", "Orvane Volume"}, {"orv:cell_noise", "Orvane CellNoise"},
        {"orv:perlin_noise", "Orvane PerlinNoise"}, {"orv:ray_traced", "Orvane RayTraced"},
        {"orv:aovs", "Orvane AOVs"},
    };
    const std::vector<OP_Operator *> ops = hdk::testing::Operators(table);
    // The loop below runs to ops.size() but also indexes expected, so unequal sizes must stop the
    // test here.
    ASSERT_EQ(ops.size(), std::size(expected));
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        // The table hands out base OP_Operator pointers; the net mask and the VOP-specific data
        // need the derived type.
        auto *vop = dynamic_cast<VOP_Operator *>(ops[i]);
        ASSERT_NE(vop, nullptr);
        EXPECT_EQ(vop->getName(), expected[i].name);
        EXPECT_EQ(vop->getLabel(), expected[i].label);
        EXPECT_EQ(vop->getVopnetMask(), "MaterialX");
        const auto *info = dynamic_cast<const VOP_OperatorInfo *>(vop->getOpSpecificData());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getRenderMask(), "mtlx");
        EXPECT_EQ(vop->minInputs(), 0u);
        EXPECT_EQ(vop->maxInputs(), 2048u);
        EXPECT_EQ(vop->getNumOutputs(), 1u);
        EXPECT_EQ(vop->getFlags(), 64u);
        EXPECT_STREQ(vop->getChildTableName(), VOP_Node::theChildTableName);
        EXPECT_EQ(vop->getVariables(), nullptr);
        ASSERT_NE(vop->getParmTemplates(), nullptr);

        // Its constructor makes a VOP node of this operator.
        OP_Node &made = network.createNode(*vop, "made");
        // The name "made" is used again for each of the five operators, so the network is expected
        // to keep the name it is given.
        EXPECT_EQ(made.getOperator(), vop);
        EXPECT_EQ(made.getName(), "made");
        EXPECT_EQ(made.getParent(), &network.root());
        EXPECT_NE(made.castToVOPNode(), nullptr);
    }
}

// With "orv:cell_noise" already taken, the entry's own operator of that name is refused and the
// entry must carry on with the rest.
TEST(PluginEntry, AnOperatorTheTableRefusesLeavesTheOthersAdded) {
    OP_OperatorTable table;
    auto *existing = new VOP_Operator("orv:cell_noise", "Existing", nullptr, nullptr, VOP_Node::theChildTableName, 0,
                                      1, "MaterialX", nullptr, 0, 1);
    ASSERT_TRUE(table.addOperator(existing));

    newVopOperator(&table);

    std::vector<std::string> names, labels;
    for (OP_Operator *op : hdk::testing::Operators(table)) {
        names.push_back(op->getName());
        labels.push_back(op->getLabel());
    }
    // Five names and not six: the existing operator leads because it was added first, and the
    // other four follow in their usual order.
    EXPECT_EQ(names, (std::vector<std::string>{"orv:cell_noise", "orv:standard_volume", "orv:perlin_noise",
                                               "orv:ray_traced", "orv:aovs"}));
    // Names alone cannot tell the two cell noise operators apart; the label shows that the earlier
    // one stayed.
    EXPECT_EQ(labels.front(), "Existing");
}

TEST(PluginEntry, VersionExportsWriteOnlyTheirString) {
    // The neighbours of the middle slot show whether an export writes beyond the single pointer it
    // is given.
    const char *slots[3] = {"before", "untouched", "after"};
    HoudiniDSOVersion(&slots[1]);
    EXPECT_STREQ(slots[1], "21.0");
    HoudiniDSOVersionFull(&slots[1]);
    EXPECT_STREQ(slots[1], "21.0.512");
    EXPECT_STREQ(slots[0], "before");
    EXPECT_STREQ(slots[2], "after");
    EXPECT_EQ(HoudiniCompilerVersion(), 1943);
}

// The dynamic symbols and needed libraries of a shared library file, read
// from its section headers.
struct DynamicSection {
    // A subset of definedSymbols: a function's name is put in both sets, a data symbol's only in
    // the other.
    std::set<std::string> definedFunctions;
    std::set<std::string> definedSymbols;
    std::vector<std::string> needed;
};

// Loads the whole file into memory and walks its section headers. A file that is not 64-bit ELF
// records a test failure and gives an empty result; so does a file with no section headers, but
// without a failure.
DynamicSection ReadDynamicSection(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DynamicSection result;
    // The size test comes first, so that the magic, the class byte and the header copy below all
    // lie inside the data.
    if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 ||
        file[EI_CLASS] != ELFCLASS64) {
        ADD_FAILURE() << path << " is not a 64-bit ELF file";
        return result;
    }
    Elf64_Ehdr header;
    // Structures are copied out instead of cast in place, because a char buffer promises no
    // alignment for them.
    std::memcpy(&header, file.data(), sizeof header);
    // Steps by the entry size the file states: with 64-byte entries, section 3 starts 192 bytes
    // after e_shoff.
    auto section = [&](size_t i) {
        Elf64_Shdr s;
        std::memcpy(&s, file.data() + header.e_shoff + i * header.e_shentsize, sizeof s);
        return s;
    };
    // String table entries end in a zero byte, so the start offset alone is enough to read one.
    auto text = [&](const Elf64_Shdr &strings, size_t offset) {
        return std::string(file.data() + strings.sh_offset + offset);
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        if (s.sh_type == SHT_DYNSYM) {
            // For a symbol table, sh_link is the index of the section that holds its names.
            const Elf64_Shdr strings = section(s.sh_link);
            // Entry 0 of an ELF symbol table is reserved and names nothing, so counting starts at
            // 1.
            for (size_t k = 1; k < s.sh_size / sizeof(Elf64_Sym); ++k) {
                Elf64_Sym sym;
                std::memcpy(&sym, file.data() + s.sh_offset + k * sizeof sym, sizeof sym);
                // Undefined symbols are imports from other libraries, and local ones cannot be
                // found from outside; neither is an export.
                if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL)
                    continue;
                result.definedSymbols.insert(text(strings, sym.st_name));
                if (ELF64_ST_TYPE(sym.st_info) == STT_FUNC)
                    result.definedFunctions.insert(text(strings, sym.st_name));
            }
        } else if (s.sh_type == SHT_DYNAMIC) {
            const Elf64_Shdr strings = section(s.sh_link);
            for (size_t k = 0; k < s.sh_size / sizeof(Elf64_Dyn); ++k) {
                Elf64_Dyn entry;
                std::memcpy(&entry, file.data() + s.sh_offset + k * sizeof entry, sizeof entry);
                // The value of a DT_NEEDED entry is an offset into the linked string table, not
                // the name itself.
                if (entry.d_tag == DT_NEEDED)
                    result.needed.push_back(text(strings, entry.d_un.d_val));
            }
        }
    }
    return result;
}

// Path of the loaded object that contains the address, or an empty string when dladdr finds none.
std::string LibraryOf(const void *symbol) {
    Dl_info info{};
    if (!dladdr(symbol, &info) || !info.dli_fname)
        return "";
    return info.dli_fname;
}

TEST(PluginEntry, ExportsPlainNamesAndLinksOnlyTheHdkLayer) {
    const std::string library = LibraryOf(reinterpret_cast<const void *>(&newVopOperator));
    // Makes sure the file parsed next is the plug-in and not the test program; an empty path fails
    // here too.
    ASSERT_NE(library.find("Orvhou"), std::string::npos) << library;
    const DynamicSection dynamic = ReadDynamicSection(library);

    // Houdini looks the entry points up by these names.
    for (const char *name : {"newVopOperator", "HoudiniDSOVersion", "HoudiniDSOVersionFull", "HoudiniCompilerVersion"}) {
        // The file must define the unmangled name as a function, and the lookup after it must also
        // find that name in the running process.
        EXPECT_TRUE(dynamic.definedFunctions.count(name)) << name << " is not exported by its plain name";
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
    }
    // Everything else of the library's own stays inside it. Instances of
    // the standard library's templates over the HDK layer's exported types,
    // and type information of such types, take those types' visibility in
    // some builds (clang's sanitizer builds): they are the compiler's, not
    // an interface of the plug-in.
    const auto compilerOwned = [](const std::string &name) {
        // Mangled prefixes for names in std, nested std members, const std members, type
        // information and type information names. rfind with position 0 is a starts-with test.
        for (const char *prefix : {"_ZSt", "_ZNSt", "_ZNKSt", "_ZTI", "_ZTS"})
            if (name.rfind(prefix, 0) == 0) return true;
        return false;
    };
    for (const std::string &name : dynamic.definedSymbols) {
        if (compilerOwned(name)) continue;
        // C++ mangled names start with "_Z", so whatever remains may only carry plain names.
        EXPECT_NE(name.rfind("_Z", 0), 0u) << "exports " << name;
    }

    bool hdk = false;
    for (const std::string &needed : dynamic.needed) {
        std::string lower = needed;
        // tolower is undefined for negative values, which a plain char can hold; hence the
        // unsigned char parameter.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // Must come before the substring checks, because this permitted name contains "orvane"
        // itself.
        if (needed == "liborvane_hdk_host.so") {
            hdk = true;
            continue;
        }
        EXPECT_EQ(lower.find("orvane"), std::string::npos) << "links " << needed;
        EXPECT_EQ(lower.find("shadermapping"), std::string::npos) << "links " << needed;
    }
    EXPECT_TRUE(hdk) << "does not link the HDK layer";
}

} // namespace
} // namespace orvhou::test
