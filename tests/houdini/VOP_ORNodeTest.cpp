// The five operator node classes as Houdini sees them: inputs and output
// with names, labels and types, name-to-input mapping, parameters that a
// wired input disables, and the types every input accepts.

#include "HoudiniTestSupport.h"

#include <map>
#include <set>

namespace orvhou::test {
namespace {

// A table of expected inputs and outputs, one ClassCase per operator, drives most of these tests:
// each walks Classes(), creates a node of the operator and compares the node's answers with the
// row. Queries that fill an argument are given a recognisable old value first, so an answer that
// was written can be told from one left alone. Two further tests cover what the table cannot hold,
// namely an output type that follows a parameter and the conversion of numbered types. The wiring
// tests change the connections of a live node step by step, so the order of their steps matters.
struct InputCase {
    std::string name;
    std::string label;
    int type;
};

struct ClassCase {
    const char *op;
    std::vector<InputCase> inputs;
    // Wiring one of these must leave every parameter enabled; WiredInputsDisableTheirParameter
    // looks names up here.
    std::set<std::string> inputOnly; // inputs without a parameter
    const char *outputName;
    const char *outputLabel;
    // Rows whose output is typed by token hold 0 here, and the test compares both the number and
    // the token.
    int outputType;          // with no token
    const char *outputToken; // "" when typed by number
};

// For operators whose labels equal their input names: {"in", 2} becomes {"in", "in", 2}.
std::vector<InputCase> LabelledByName(std::vector<std::pair<std::string, int>> rows) {
    std::vector<InputCase> inputs;
    for (auto &[name, type] : rows)
        inputs.push_back({name, name, type});
    return inputs;
}

// Input 0 is the wrapped shader; input i > 0 takes "aov" when odd and
// "color" when even, followed by (i - 1) / 2 + 1.
std::vector<InputCase> AovInputs() {
    // Gives 17 inputs in all: the shader followed by eight pairs.
    std::vector<InputCase> inputs{{"base_shader", "base_shader", 33}};
    for (int i = 1; i <= 16; ++i) {
        // Integer division gives both halves of a pair the same number: i = 5 gives 4 / 2 + 1 = 3
        // for "aov3", and i = 6 gives 5 / 2 + 1 = 3 for "color3".
        const std::string k = std::to_string((i - 1) / 2 + 1);
        // Only the label of an "aov" input carries the number; the colour inputs all share the
        // label "Color".
        if (i % 2 == 1)
            inputs.push_back({"aov" + k, "AOV " + k, 5});
        else
            inputs.push_back({"color" + k, "Color", 25});
    }
    return inputs;
}

// Built on the first call and kept for the rest of the run, so references to its rows stay valid
// across tests.
const std::vector<ClassCase> &Classes() {
    static const std::vector<ClassCase> classes = {
        {"orv:standard_volume",
         {{"density_scale", "Density Scale", 3},
          {"density", "Density", 3},
          {"albedo", "Albedo", 25},
          {"phase", "Phase", 3},
          {"secondary_phase", "Secondary Phase", 3},
          {"phase_blend", "Phase Blend", 3},
          {"emission", "Emission", 3},
          {"emission_color", "Emission Color", 25},
          {"indirect_emission_scale", "Indirect Emission Scale", 3}},
         {"density"},
         "volume",
         "volume",
         0,
         "atmosphere"},
        {"orv:cell_noise",
         LabelledByName({{"in", 2},
                         {"pattern", 4},
                         {"additive", 4},
                         {"amplitude", 3},
                         {"lacunarity", 3},
                         {"octaves", 4},
                         {"tiling", 2},
                         {"output_channel", 4}}),
         {},
         "out",
         "out",
         3,
         ""},
        {"orv:perlin_noise",
         LabelledByName({{"in", 2},
                         {"amplitude", 3},
                         {"distortion", 3},
                         {"lacunarity", 3},
                         {"octaves", 4},
                         {"tiling", 2},
                         {"output_channel", 4}}),
         {},
         "out",
         "out",
         3, // output_channel starts at 1
         ""},
        {"orv:ray_traced",
         LabelledByName(
             {{"mode", 4}, {"output_mode", 4}, {"radius", 3}, {"fall_off", 3}, {"positive", 25}, {"negative", 25}}),
         {},
         "out",
         "out",
         3,
         ""},
        {"orv:aovs", AovInputs(), {"base_shader"}, "aovs", "out", 0, "surface"},
    };
    return classes;
}

// A type Houdini might pass in, to see whether a query leaves it alone.
VOP_TypeInfo Passed() {
    // Type 99 with this token matches no row of the table, so a query that wrote an answer cannot
    // be mistaken for one that did nothing.
    VOP_TypeInfo info;
    info.setType(VOP_Type(99), 7, "passed");
    return info;
}

// The form expected from a node that states its type by number: no token and a zero second
// argument.
VOP_TypeInfo Typed(int type) {
    VOP_TypeInfo info;
    info.setType(VOP_Type(type), 0, nullptr);
    return info;
}

std::string InputName(const VOP_Node &vop, int index) {
    // Starts with text so that an index without an input must actively clear the name; leaving
    // "stale" behind would fail the comparison with "".
    UT_String name("stale");
    vop.getInputName(name, index);
    EXPECT_TRUE(name.isHard()) << "the node's answer must not refer to a text Houdini does not own";
    return Text(name);
}

std::string OutputName(const VOP_Node &vop, int index) {
    UT_String name("stale");
    vop.getOutputName(name, index);
    EXPECT_TRUE(name.isHard()) << "the node's answer must not refer to a text Houdini does not own";
    return Text(name);
}

// The labels are C texts; null would be no label at all.
std::string Label(const char *label) {
    // Records the failure but goes on with an empty string, since building a std::string from null
    // is undefined.
    EXPECT_NE(label, nullptr);
    return label ? label : "";
}

TEST_F(LoadedPlugin, InputsAndOutputOfEveryClass) {
    for (const ClassCase &c : Classes()) {
        SCOPED_TRACE(c.op);
        VOP_Node &vop = node(c.op);
        const int count = static_cast<int>(c.inputs.size());
        EXPECT_EQ(vop.getNumVisibleInputs(), c.inputs.size());
        EXPECT_EQ(vop.orderedInputs(), 0u);
        EXPECT_EQ(vop.getNumVisibleOutputs(), 1u);
        EXPECT_TRUE(vop.translatesDirectlyToUSD());

        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(c.inputs[i].name);
            EXPECT_EQ(InputName(vop, i), c.inputs[i].name);
            EXPECT_EQ(Label(vop.inputLabel(static_cast<unsigned>(i))), c.inputs[i].label);
            // Reset for every input; equality with Typed() then shows that the number, the second
            // value and the token were all replaced.
            VOP_TypeInfo type = Passed();
            vop.getInputTypeInfo(type, i);
            EXPECT_EQ(type, Typed(c.inputs[i].type));
            // Closes the circle: the name reported for index i must lead back to i.
            EXPECT_EQ(vop.getInputFromName(UT_String(c.inputs[i].name.c_str())), i);
        }
        // The operators allow 2048 inputs; past the table there is nothing,
        // and no name rule goes on ("aov9" is no input of the AOVs node).
        for (int index : {count, count + 1, 2047, -1}) {
            SCOPED_TRACE(index);
            EXPECT_EQ(InputName(vop, index), "");
            // For -1 the cast gives the largest unsigned value, so this also asks for a label far
            // beyond the allowed inputs.
            EXPECT_EQ(Label(vop.inputLabel(static_cast<unsigned>(index))), "");
            VOP_TypeInfo type = Passed();
            vop.getInputTypeInfo(type, index);
            // Unlike the name, which is cleared, the type of an input that does not exist must
            // stay as the caller passed it.
            EXPECT_EQ(type, Passed());
        }
        // "Density Scale" is a label of the volume node, so this also shows that labels are not
        // accepted as names.
        for (const char *unknown : {"input3", "aov9", "", "Density Scale"})
            EXPECT_EQ(vop.getInputFromName(UT_String(unknown)), -1) << unknown;
        EXPECT_EQ(vop.getInputFromName(UT_String()), -1) << "no text";

        EXPECT_EQ(OutputName(vop, 0), c.outputName);
        EXPECT_EQ(Label(vop.outputLabel(0)), c.outputLabel);
        VOP_TypeInfo output = Passed();
        vop.getOutputTypeInfo(output, 0);
        EXPECT_EQ(output.getType(), VOP_Type(c.outputType));
        EXPECT_EQ(output.getToken(), c.outputToken);
    }
}

TEST_F(LoadedPlugin, PerlinOutputFollowsItsChannelCount) {
    // Pairs of channel count and expected type; -1 marks counts outside 1 to 4, for which the
    // caller's type must stay untouched.
    const std::pair<int, int> cases[] = {{1, 3}, {2, 9}, {3, 2}, {4, 1}, {0, -1}, {5, -1}, {-3, -1}};
    VOP_Node &perlin = node("orv:perlin_noise");
    for (auto [channels, type] : cases) {
        SCOPED_TRACE(channels);
        // One node is used for all counts, so the type has to follow the parameter's current value
        // and not the one at creation.
        network.setFloat(perlin, "output_channel", channels);
        VOP_TypeInfo output = Passed();
        perlin.getOutputTypeInfo(output, 0);
        EXPECT_EQ(output, type < 0 ? Passed() : Typed(type));
    }
}

// Types a node states by number go through its language; types by token
// are Houdini's own.
TEST_F(LoadedPlugin, NumberedTypesGoThroughTheLanguage) {
    // The conditioning is set through a free function and not on this test's nodes; the destructor
    // clears it on every way out, so later tests see unconverted types.
    struct Restore {
        ~Restore() { hdk::testing::SetTypeConditioning({}); }
    } restore;
    // Only type 3 is mapped, to 77; types that are not listed should pass through unchanged.
    hdk::testing::SetTypeConditioning({{VOP_Type(3), VOP_Type(77)}});

    VOP_Node &cell = node("orv:cell_noise");
    VOP_TypeInfo type;
    cell.getOutputTypeInfo(type, 0);
    EXPECT_EQ(type, Typed(77));
    cell.getInputTypeInfo(type, cell.getInputFromName("amplitude"));
    EXPECT_EQ(type, Typed(77));
    // type still holds 77 from the query before, so getting 2 shows both that it was rewritten and
    // that an unmapped type is kept.
    cell.getInputTypeInfo(type, cell.getInputFromName("in"));
    EXPECT_EQ(type, Typed(2));

    VOP_Node &volume = node("orv:standard_volume");
    volume.getOutputTypeInfo(type, 0);
    EXPECT_EQ(type.getToken(), "atmosphere");
}

// A parameter is disabled exactly while the input of its name is wired;
// an input without a parameter disables nothing.
TEST_F(LoadedPlugin, WiredInputsDisableTheirParameter) {
    for (const ClassCase &c : Classes()) {
        SCOPED_TRACE(c.op);
        VOP_Node &vop = node(c.op);
        OP_Node &source = network.createNode(op("orv:cell_noise"), "source");
        // Nothing is wired yet, so there is no flag to change and the call reports false.
        EXPECT_FALSE(vop.updateParmsFlags());

        // Checks every component flag of every parameter, so a vector with only some components
        // disabled fails. An empty name means that all must be enabled.
        auto expectEnabledAllBut = [&](const std::string &disabled) {
            for (const hdk::testing::ParameterView &p : hdk::testing::Parameters(vop))
                for (bool enabled : p.enabled)
                    EXPECT_EQ(enabled, p.name != disabled) << p.name;
        };
        for (size_t i = 0; i < c.inputs.size(); ++i) {
            const std::string &name = c.inputs[i].name;
            SCOPED_TRACE(name);
            const bool paired = !c.inputOnly.count(name);
            network.wire(vop, static_cast<unsigned>(i), source);
            // The return value tells whether a flag changed: true for "albedo" on the volume node,
            // false for its "density", which has no parameter.
            EXPECT_EQ(vop.updateParmsFlags(), paired);
            expectEnabledAllBut(paired ? name : "");
            // A second call with the same wiring finds the flags already right and must report no
            // change.
            EXPECT_FALSE(vop.updateParmsFlags());

            network.unwire(vop, static_cast<unsigned>(i));
            // Unwiring has to enable the parameter again, which also gives the next input a clean
            // start.
            EXPECT_EQ(vop.updateParmsFlags(), paired);
            expectEnabledAllBut("");
        }
    }
}

// Every input accepts the type of what is wired into input 0, and nothing
// while input 0 is free or holds a node that is no VOP node.
TEST_F(LoadedPlugin, AllowedInputTypesFollowInputZero) {
    for (const ClassCase &c : Classes()) {
        SCOPED_TRACE(c.op);
        VOP_Node &vop = node(c.op);
        VOP_Node &perlin = node("orv:perlin_noise", "perlin");
        // Two channels give output type 9, as in PerlinOutputFollowsItsChannelCount; that is the
        // one type expected below.
        network.setFloat(perlin, "output_channel", 2);
        OP_Node &plain = network.createPlainNode("plain");
        const int last = static_cast<int>(c.inputs.size()) - 1;

        // Starts from a new array on each call, so entries from an earlier query cannot add up.
        auto allowed = [&](unsigned index) {
            VOP_VopTypeInfoArray types;
            vop.getAllowedInputTypeInfos(index, types);
            return types;
        };
        VOP_VopTypeInfoArray none, twoChannels;
        twoChannels.append(Typed(9));
        // 2047 lies past every input table, yet gets the same answer as the others: only input 0
        // decides, not the index asked about.
        for (unsigned index : {0u, 1u, static_cast<unsigned>(last), 2047u})
            EXPECT_EQ(allowed(index), none) << "free, input " << index;

        // Input 1 is wired on its own first, to show that an input's own wire does not count.
        network.wire(vop, 1, perlin);
        EXPECT_EQ(allowed(1), none) << "only input 1 wired";
        network.wire(vop, 0, plain);
        EXPECT_EQ(allowed(1), none) << "no VOP node in input 0";

        network.wire(vop, 0, perlin);
        for (unsigned index : {0u, 1u, static_cast<unsigned>(last), 2047u})
            EXPECT_EQ(allowed(index), twoChannels) << "input " << index;

        // Input 1 still holds the perlin node here, so the empty answer comes from input 0 alone.
        network.unwire(vop, 0);
        EXPECT_EQ(allowed(last), none) << "unwired again";
    }
}

} // namespace
} // namespace orvhou::test
