/*
 * Passes construction on to OP_Node and adds no behaviour of its own.
 */
#include "OP/OP_Network.h"

OP_Network::OP_Network(OP_Network *parent, const char *name, OP_Operator *op) : OP_Node(parent, name, op) {}
OP_Network::~OP_Network() = default;
