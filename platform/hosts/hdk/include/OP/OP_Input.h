#pragma once
// SDK header: OP/OP_Input.h
// One input connector of a node: the node wired into it (none when free)
// and which of that node's outputs.

#include "HDK_API.h"

class OP_Node;

namespace hdk::testing {
struct Access;
}

class HDK_API OP_Input {
public:
    OP_Node *getNode() const { return myNode; }
    int getNodeOutputIndex() const { return myOutput; }

private:
    friend struct hdk::testing::Access;
    OP_Node *myNode = nullptr;
    int myOutput = 0;
};
