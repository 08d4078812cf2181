#pragma once
// SDK header: OP/OP_Network.h
// A node that holds other nodes.

#include "HDK_API.h"
#include "OP/OP_Node.h"

class HDK_API OP_Network : public OP_Node {
public:
    OP_Network(OP_Network *parent, const char *name, OP_Operator *op);
    ~OP_Network() override;
};
