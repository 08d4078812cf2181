#pragma once
// SDK header: OP/OP_Parameters.h
// A node's parameters, built from its operator's templates when the node is
// made: one parameter per template, with the template's defaults, enabled.

#include "HDK_API.h"
#include "PRM/PRM_ParmOwner.h"
#include "PRM/PRM_Template.h"

#include <string>
#include <vector>

namespace hdk::testing {
struct Access;
}

class HDK_API OP_Parameters : public PRM_ParmOwner {
public:
    explicit OP_Parameters(const PRM_Template *templates);
    ~OP_Parameters() override;

    // Enables or disables a parameter (every component when vectorIndex is
    // -1); true when that changed its state. A name the node has no
    // parameter for changes nothing.
    bool enableParm(const char *name, bool enabled, int vectorIndex = -1);

    // Values of one component at a time. Asking for a parameter the node
    // does not have fails loudly.
    int evalInt(const char *name, int vectorIndex, double time) const;
    double evalFloat(const char *name, int vectorIndex, double time) const;
    std::string evalString(const char *name, int vectorIndex, double time) const;

private:
    friend struct hdk::testing::Access;
    struct Parm {
        const PRM_Template *tmpl;
        std::string name;
        std::vector<double> values;
        std::string text;
        std::vector<bool> enabled;
    };
    const Parm &find(const char *name, int vectorIndex, const char *call) const;
    std::vector<Parm> myParms;
};
