#include "VOP/VOP_Node.h"

#include "FakeLanguage.h"
#include "UT/UT_Unsupported.h"

const char *VOP_Node::theChildTableName = "VOP";

VOP_Node::VOP_Node(OP_Network *parent, const char *name, OP_Operator *op) : OP_Network(parent, name, op) {}
VOP_Node::~VOP_Node() = default;

const VOP_Language *VOP_Node::getLanguage() const { return &hdk::FakeLanguage(); }

bool VOP_Node::updateParmsFlags() { return false; }

std::string VOP_Node::inputLabel(int) const { hdk::Unsupported("VOP_Node::inputLabel"); }
std::string VOP_Node::outputLabel(int) const { hdk::Unsupported("VOP_Node::outputLabel"); }
unsigned VOP_Node::visibleInputCount() const { hdk::Unsupported("VOP_Node::visibleInputCount"); }
unsigned VOP_Node::countAfterVisibleInputs() const { hdk::Unsupported("VOP_Node::countAfterVisibleInputs"); }
bool VOP_Node::flagAfterShaderQueries() const { hdk::Unsupported("VOP_Node::flagAfterShaderQueries"); }
std::string VOP_Node::outputName(int) const { hdk::Unsupported("VOP_Node::outputName"); }
void VOP_Node::outputTypeInfo(VOP_TypeInfo &, int) const { hdk::Unsupported("VOP_Node::outputTypeInfo"); }
std::string VOP_Node::inputName(int) const { hdk::Unsupported("VOP_Node::inputName"); }
int VOP_Node::inputIndexFromName(const char *) const { hdk::Unsupported("VOP_Node::inputIndexFromName"); }
void VOP_Node::inputTypeInfo(VOP_TypeInfo &, int) const { hdk::Unsupported("VOP_Node::inputTypeInfo"); }
void VOP_Node::allowedInputTypes(int, std::vector<VOP_TypeInfo> &) const {
    hdk::Unsupported("VOP_Node::allowedInputTypes");
}
