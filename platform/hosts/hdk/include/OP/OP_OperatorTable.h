#pragma once
// SDK header: OP/OP_OperatorTable.h
// The table of operator types of one network kind. An added operator
// belongs to the table; a refused one (null, or a name the table already
// has) stays its caller's.

#include "HDK_API.h"

#include <iosfwd>
#include <memory>
#include <vector>

class OP_Operator;

namespace hdk::testing {
struct Access;
}

class HDK_API OP_OperatorTable {
public:
    OP_OperatorTable();
    ~OP_OperatorTable();
    OP_OperatorTable(const OP_OperatorTable &) = delete;
    OP_OperatorTable &operator=(const OP_OperatorTable &) = delete;

    // True when the table took the operator; otherwise the reason goes to
    // err when one is given.
    bool addOperator(OP_Operator *op, std::ostream *err = nullptr);

private:
    friend struct hdk::testing::Access;
    std::vector<std::unique_ptr<OP_Operator>> myOperators;
};
