/*
 * Routes each public connector query to a protected virtual that a node class overrides. A query
 * left to the base throws, so a missing override shows up the first time it is asked for. The
 * language is shared by all nodes, so a change to its type mapping affects every one of them.
 */
#include "VOP/VOP_Node.h"

#include "FakeLanguage.h"
#include "UT/UT_Unsupported.h"

const char *VOP_Node::theChildTableName = "VOP";

VOP_Node::VOP_Node(OP_Network *parent, const char *name, OP_Operator *op) : OP_Network(parent, name, op) {}
VOP_Node::~VOP_Node() = default;

// The pointer refers to a static object; callers must not delete it.
const VOP_Language *VOP_Node::getLanguage() const { return &hdk::FakeLanguage(); }

void VOP_Node::getInputName(UT_String &in, int idx) const { getInputNameSubclass(in, idx); }
int VOP_Node::getInputFromName(const UT_String &in) const { return getInputFromNameSubclass(in); }
void VOP_Node::getOutputName(UT_String &out, int idx) const { getOutputNameSubclass(out, idx); }
void VOP_Node::getInputTypeInfo(VOP_TypeInfo &type_info, int idx) { getInputTypeInfoSubclass(type_info, idx); }
void VOP_Node::getOutputTypeInfo(VOP_TypeInfo &type_info, int idx) { getOutputTypeInfoSubclass(type_info, idx); }
// The array is handed on without being cleared, so entries the caller already had remain unless
// the override removes them.
void VOP_Node::getAllowedInputTypeInfos(unsigned idx, VOP_VopTypeInfoArray &type_infos) {
    getAllowedInputTypeInfosSubclass(idx, type_infos);
}

// An override that enables or disables parameters can build its result from what enableParm
// returns.
bool VOP_Node::updateParmsFlags() { return false; }

// Has no default answer: a node class must override this before anyone asks it.
bool VOP_Node::translatesDirectlyToUSD() const { hdk::Unsupported("VOP_Node::translatesDirectlyToUSD"); }

// Unsupported is declared noreturn, which is why the versions with a result need no return
// statement.
void VOP_Node::getInputNameSubclass(UT_String &, int) const { hdk::Unsupported("VOP_Node::getInputNameSubclass"); }
int VOP_Node::getInputFromNameSubclass(const UT_String &) const {
    hdk::Unsupported("VOP_Node::getInputFromNameSubclass");
}
void VOP_Node::getInputTypeInfoSubclass(VOP_TypeInfo &, int) {
    hdk::Unsupported("VOP_Node::getInputTypeInfoSubclass");
}
void VOP_Node::getAllowedInputTypeInfosSubclass(unsigned, VOP_VopTypeInfoArray &) {
    hdk::Unsupported("VOP_Node::getAllowedInputTypeInfosSubclass");
}
void VOP_Node::getOutputNameSubclass(UT_String &, int) const { hdk::Unsupported("VOP_Node::getOutputNameSubclass"); }
void VOP_Node::getOutputTypeInfoSubclass(VOP_TypeInfo &, int) {
    hdk::Unsupported("VOP_Node::getOutputTypeInfoSubclass");
}
