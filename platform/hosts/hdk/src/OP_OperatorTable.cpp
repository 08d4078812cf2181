/*
 * Owns the registered operators and keeps their names unique, in the order they were added.
 */
#include "OP/OP_OperatorTable.h"

#include "OP/OP_Operator.h"

#include <ostream>

OP_OperatorTable::OP_OperatorTable() = default;
OP_OperatorTable::~OP_OperatorTable() = default;

// Takes ownership only when it returns true; after a refusal the operator still belongs to the
// caller.
bool OP_OperatorTable::addOperator(OP_Operator *op, std::ostream *err) {
    if (!op) {
        if (err)
            *err << "no operator to add\n";
        return false;
    }
    for (const auto &existing : myOperators) {
        if (existing->getName() == op->getName()) {
            if (err)
                *err << "an operator named " << op->getName() << " exists already\n";
            return false;
        }
    }
    myOperators.emplace_back(op);
    return true;
}
