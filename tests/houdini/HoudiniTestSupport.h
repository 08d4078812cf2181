#pragma once
// The plug-in as Houdini loads it: a VOP operator table filled by its entry
// point, and a test network to make nodes of its operators in.

#include "PluginEntry.h"

#include "OP/OP_OperatorTable.h"
#include "UT/UT_String.h"
#include "VOP/VOP_Node.h"
#include "VOP/VOP_Operator.h"
#include "hdk/TestNetwork.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orvhou::test {

// A Houdini string's text; empty when it holds none.
inline std::string Text(const UT_String &s) { return s.c_str() ? s.c_str() : ""; }

inline const char *const OperatorNames[] = {"orv:standard_volume", "orv:cell_noise", "orv:perlin_noise",
                                            "orv:ray_traced", "orv:aovs"};

class LoadedPlugin : public ::testing::Test {
protected:
    LoadedPlugin() { newVopOperator(&table); }

    VOP_Operator &op(const std::string &name) {
        for (OP_Operator *candidate : hdk::testing::Operators(table))
            if (candidate->getName() == name)
                return dynamic_cast<VOP_Operator &>(*candidate);
        throw std::runtime_error("no operator " + name);
    }

    VOP_Node &node(const std::string &opName, const char *nodeName = "node") {
        VOP_Node *vop = network.createNode(op(opName), nodeName).castToVOPNode();
        if (!vop)
            throw std::runtime_error(opName + " made a node without a VOP part");
        return *vop;
    }

    OP_OperatorTable table;
    hdk::testing::TestNetwork network;
};

} // namespace orvhou::test
