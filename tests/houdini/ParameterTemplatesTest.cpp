// The parameter lists of the five operators as Houdini reads them from the
// operators, and the parameters a new node gets from them.

#include "HoudiniTestSupport.h"

#include <map>
#include <optional>

namespace orvhou::test {
namespace {

// A table of expected parameter rows, one list per operator, is built once and shared by both
// tests. The first test walks each operator's template array in step with its rows and compares
// type, size, texts, default, range and menu, then expects the terminator. The second makes nodes
// from the same operators and compares evaluated values and parameter names, taking the names from
// the same table. Shared defaults and ranges are compared by address, own ones by value. A new or
// renamed parameter therefore has to change in the table and in the operator together, and in the
// same order.
enum class Default { One, Zero, Own };

struct Bounds {
    double min, max;
};

// One expected template. The texts are unowned pointers, so they must outlive the table: string
// literals do, and so does the static storage behind the AOV rows. Rows are positional aggregates,
// so a field moved here shifts the values in every row.
struct TemplateCase {
    const char *name;
    PRM_Type type;
    int size;
    const char *label;
    Default defaults;
    // Read only when defaults is Own; other rows pass 0 merely to reach the later fields.
    double own = 0;                           // the value of an own default
    // Compared by address, and only when bounds is empty; null then means the template must have
    // no range at all.
    const PRM_Range *shared = nullptr;        // one of Houdini's ranges
    std::optional<Bounds> bounds = {};        // an own range
    // Token and label pairs in menu order; an empty list means the template must have no choice
    // list.
    std::vector<std::pair<std::string, std::string>> menu = {};
};

const PRM_Range *const NoRange = nullptr;

// Builds the table on the first call and returns the same map after that. The map is never freed,
// so references and row pointers into it stay valid until the process ends.
const std::map<std::string, std::vector<TemplateCase>> &Lists() {
    static const auto *lists = [] {
        const std::vector<std::pair<std::string, std::string>> pattern = {
            {"noise1", "Noise1"}, {"noise2", "Noise2"},   {"cell1", "Cell1"},
            {"cell2", "Cell2"},   {"worley1", "Worley1"}, {"worley2", "Worley2"}};
        // 1.92 and 0.02 are single-precision values widened to double.
        const double lacunarity = 1.9199999570846558, radius = 0.019999999552965164;
        auto *made = new std::map<std::string, std::vector<TemplateCase>>{
            {"orv:standard_volume",
             {{"density_scale", PRM_FLT, 1, "Density Scale", Default::One, 0, &PRMexpRange},
              {"albedo", PRM_RGB, 3, "Albedo", Default::One},
              {"phase", PRM_FLT, 1, "Phase", Default::Zero, 0, &PRMfullunitRange},
              {"secondary_phase", PRM_FLT, 1, "Secondary Phase", Default::Zero, 0, &PRMfullunitRange},
              {"phase_blend", PRM_FLT, 1, "Phase Blend", Default::Zero, 0, &PRMbiasRange},
              {"emission", PRM_FLT, 1, "Emission", Default::Zero, 0, &PRMexpRange},
              {"emission_color", PRM_RGB, 3, "Emission Color", Default::One},
              {"indirect_emission_scale", PRM_FLT, 1, "Indirect Emission Scale", Default::One}}},
            {"orv:cell_noise",
             {{"in", PRM_XYZ, 3, "In", Default::One},
              {"pattern", PRM_STRING, 1, "Pattern", Default::Zero, 0, NoRange, {}, pattern},
              {"additive", PRM_TOGGLE, 1, "Additive", Default::One},
              {"amplitude", PRM_FLT, 1, "Amplitude", Default::One},
              {"lacunarity", PRM_FLT, 1, "Lacunarity", Default::Own, lacunarity, NoRange, Bounds{0, 5}},
              {"octaves", PRM_INT, 1, "Octaves", Default::Own, 1, NoRange, Bounds{1, 8}},
              {"tiling", PRM_XYZ, 3, "Tiling", Default::One},
              {"output_channel", PRM_INT, 1, "Output channel", Default::Own, 1, NoRange, Bounds{1, 4}}}},
            {"orv:perlin_noise",
             {{"in", PRM_XYZ, 3, "In", Default::One},
              {"amplitude", PRM_FLT, 1, "Amplitude", Default::One},
              {"distortion", PRM_FLT, 1, "Distortion", Default::Own, 0, NoRange, Bounds{0, 1}},
              {"lacunarity", PRM_FLT, 1, "Lacunarity", Default::Own, lacunarity, NoRange, Bounds{0, 5}},
              {"octaves", PRM_INT, 1, "Octaves", Default::Own, 1, NoRange, Bounds{1, 8}},
              {"tiling", PRM_XYZ, 3, "Tiling", Default::One},
              {"output_channel", PRM_INT, 1, "Output channel", Default::Own, 1, NoRange, Bounds{1, 4}}}},
            {"orv:ray_traced",
             {{"mode", PRM_ORD, 1, "Mode", Default::Zero, 0, NoRange, {}, {{"0", "AO"}, {"1", "Curvature"}}},
              {"output_mode", PRM_ORD, 1, "Output Mode", Default::Zero, 0, NoRange, {},
               {{"0", "positive"}, {"1", "negative"}, {"2", "both"}}},
              {"radius", PRM_FLT, 1, "Radius", Default::Own, radius, NoRange, Bounds{0, 1}},
              {"fall_off", PRM_FLT, 1, "Fall_off", Default::Own, 0, NoRange, Bounds{0, 1}},
              {"positive", PRM_RGB, 3, "Positive", Default::One},
              {"negative", PRM_RGB, 3, "Negative", Default::One}}},
            {"orv:aovs", {}},
        };
        // aov1, color1, ..., aov8, color8; the strings live with the table.
        static std::vector<std::string> texts;
        // Eight AOVs with three texts each, hence 24.
        texts.reserve(24);
        for (int k = 1; k <= 8; ++k) {
            texts.emplace_back("aov" + std::to_string(k));
            texts.emplace_back("AOV " + std::to_string(k));
            texts.emplace_back("color" + std::to_string(k));
        }
        // Pointers are taken only in this second loop, after the vector has stopped growing,
        // because moving a short string can move its characters. AOV k + 1 owns entries 3k to 3k +
        // 2: for k = 1 these are "aov2", "AOV 2" and "color2", which make a name row followed by a
        // colour row.
        for (int k = 0; k < 8; ++k) {
            (*made)["orv:aovs"].push_back({texts[3 * k].c_str(), PRM_STRING_E, 1, texts[3 * k + 1].c_str(),
                                           Default::One});
            (*made)["orv:aovs"].push_back({texts[3 * k + 2].c_str(), PRM_RGB, 3, "Color", Default::Zero});
        }
        return made;
    }();
    return *lists;
}

TEST_F(LoadedPlugin, TemplatesOfTheFiveLists) {
    // An operator added to OperatorNames without a list here fails at once. The names themselves
    // are checked by op(), which throws for a list whose operator the plug-in did not register.
    ASSERT_EQ(Lists().size(), std::size(OperatorNames));
    for (const auto &[opName, rows] : Lists()) {
        SCOPED_TRACE(opName);
        const PRM_Template *t = op(opName).getParmTemplates();
        for (const TemplateCase &row : rows) {
            SCOPED_TRACE(row.name);
            // Must be a fatal check: it ends the test before the pointer can step past the
            // terminator of a list that is too short.
            ASSERT_NE(t->getType(), PRM_LIST_TERMINATOR) << "list ends early";
            EXPECT_EQ(t->getType(), row.type);
            EXPECT_EQ(t->getVectorSize(), row.size);
            EXPECT_STREQ(t->getToken(), row.name);
            EXPECT_STREQ(t->getLabel(), row.label);
            EXPECT_EQ(t->getCallback(), nullptr);
            EXPECT_EQ(t->getSparePtr(), nullptr);
            EXPECT_EQ(t->getParmGroup(), 1);
            EXPECT_EQ(t->getHelpText(), nullptr);
            EXPECT_EQ(t->getConditionalBasePtr(), nullptr);

            const PRM_Default *d = t->getFactoryDefaults();
            // One and Zero demand Houdini's own arrays, not just equal numbers. "octaves" shows
            // the difference: its default is 1, yet it is an Own row and must not point to
            // PRMoneDefaults. Own rows all have size 1, so looking at the first default covers
            // them.
            switch (row.defaults) {
            case Default::One: EXPECT_EQ(d, PRMoneDefaults); break;
            case Default::Zero: EXPECT_EQ(d, PRMzeroDefaults); break;
            case Default::Own:
                ASSERT_NE(d, nullptr);
                EXPECT_NE(d, PRMoneDefaults);
                EXPECT_NE(d, PRMzeroDefaults);
                EXPECT_EQ(d->getFloat(), row.own);
                EXPECT_EQ(d->getString(), nullptr);
                EXPECT_EQ(d->getMeaning(), 0);
                break;
            }

            const PRM_Range *range = t->getRangePtr();
            if (row.bounds) {
                ASSERT_NE(range, nullptr);
                EXPECT_EQ(range->getMinFlag(), PRM_RangeFlag(1));
                EXPECT_EQ(range->getMaxFlag(), PRM_RangeFlag(1));
                EXPECT_EQ(range->getMin(), row.bounds->min);
                EXPECT_EQ(range->getMax(), row.bounds->max);
            } else {
                // Also catches a range where none is expected, since shared is null in such rows.
                EXPECT_EQ(range, row.shared);
            }

            const PRM_ChoiceList *menu = t->getChoiceListPtr();
            if (row.menu.empty()) {
                EXPECT_EQ(menu, nullptr);
            } else {
                ASSERT_NE(menu, nullptr);
                EXPECT_EQ(menu->getType(), PRM_ChoiceListType(4097));
                std::vector<std::pair<std::string, std::string>> items;
                // The choice array has no count; an entry with a null token ends it. Comparing the
                // whole vectors then checks order and number as well as the texts.
                for (const PRM_Name *item = menu->getChoiceNames(); item->getToken(); ++item)
                    items.emplace_back(item->getToken(), item->getLabel());
                EXPECT_EQ(items, row.menu);
            }
            ++t;
        }
        // With every row matched, t stands one past the last of them, so an extra template in the
        // operator shows up here.
        EXPECT_EQ(t->getType(), PRM_LIST_TERMINATOR) << "list goes on past its rows";
        EXPECT_EQ(t->getNamePtr(), nullptr);
        EXPECT_EQ(t->getFactoryDefaults(), nullptr);
    }
}

// What a user sees on a new node: the parameters of the list, with their
// defaults.
TEST_F(LoadedPlugin, NewNodesStartAtTheirDefaults) {
    struct Value {
        const char *name;
        // One value per component, so the position in this vector is the component index passed to
        // evalFloat.
        std::vector<double> values;
    };
    const double one = 1, zero = 0;
    // Only a selection of numeric parameters; the string "pattern" is absent because the loop
    // reads everything through evalFloat. Completeness is checked by the name comparison further
    // down.
    const std::map<std::string, std::vector<Value>> expected = {
        {"orv:cell_noise",
         {{"in", {one, one, one}},
          {"additive", {one}},
          {"amplitude", {one}},
          {"lacunarity", {double(1.92f)}},
          {"octaves", {one}},
          {"tiling", {one, one, one}},
          {"output_channel", {one}}}},
        {"orv:ray_traced",
         {{"mode", {zero}}, {"output_mode", {zero}}, {"radius", {double(0.02f)}}, {"fall_off", {zero}}}},
        {"orv:standard_volume", {{"density_scale", {one}}, {"albedo", {one, one, one}}, {"phase", {zero}}}},
    };
    for (const auto &[opName, values] : expected) {
        SCOPED_TRACE(opName);
        VOP_Node &vop = node(opName);
        for (const Value &v : values)
            for (size_t i = 0; i < v.values.size(); ++i)
                EXPECT_EQ(vop.evalFloat(v.name, static_cast<int>(i), 0), v.values[i]) << v.name << "[" << i << "]";
    }
    // The same menu parameter must also read as 0 through the integer call.
    EXPECT_EQ(node("orv:ray_traced").evalInt("output_mode", 0, 0), 0);

    // Every operator's node has exactly the parameters of its list: the
    // volume node none named "density", the AOVs node sixteen with every
    // colour black and every AOV name empty.
    for (const auto &[opName, rows] : Lists()) {
        SCOPED_TRACE(opName);
        std::vector<std::string> names, listed;
        for (const hdk::testing::ParameterView &p : hdk::testing::Parameters(node(opName)))
            names.push_back(p.name);
        for (const TemplateCase &row : rows)
            listed.push_back(row.name);
        // Vector equality makes order count too: the same names in another sequence fail.
        EXPECT_EQ(names, listed);
    }
    // Literal counts do not follow the table, so they still fail if a row is dropped from the
    // table and the operator alike.
    EXPECT_EQ(hdk::testing::Parameters(node("orv:standard_volume")).size(), 8u);
    VOP_Node &aovs = node("orv:aovs");
    ASSERT_EQ(hdk::testing::Parameters(aovs).size(), 16u);
    for (int k = 1; k <= 8; ++k) {
        const std::string aov = "aov" + std::to_string(k), color = "color" + std::to_string(k);
        // The name rows use PRMoneDefaults, the array numeric parameters take their 1 from, yet as
        // strings they must evaluate to empty text.
        EXPECT_EQ(aovs.evalString(aov.c_str(), 0, 0), "");
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(aovs.evalFloat(color.c_str(), c, 0), 0.0) << color;
    }
}

} // namespace
} // namespace orvhou::test
