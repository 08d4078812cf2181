#pragma once
// SDK header: maya/MArgDatabase.h
// Parses an argument list by a syntax: each flag by its short or long name,
// followed by its one argument when it takes one. An unknown flag or an
// argument of the wrong type fails the parse, as Maya rejects the command.
#include "maya/MArgList.h"
#include "maya/MSelectionList.h"
#include "maya/MSyntax.h"

#include <map>

class MAYA_HOST_API MArgDatabase {
public:
    MArgDatabase(const MSyntax &syntax, const MArgList &args, MStatus *status = nullptr);
    bool isFlagSet(const char *flag, MStatus *status = nullptr) const;
    MStatus getFlagArgument(const char *flag, unsigned index, bool &value) const;
    MStatus getFlagArgument(const char *flag, unsigned index, int &value) const;
    MStatus getFlagArgument(const char *flag, unsigned index, unsigned &value) const;
    MStatus getFlagArgument(const char *flag, unsigned index, double &value) const;
    MStatus getFlagArgument(const char *flag, unsigned index, MString &value) const;
    MStatus getFlagArgument(const char *flag, unsigned index, MSelectionList &value) const;

private:
    const MArgList::Item *Find(const char *flag) const;
    MSyntax syntax;
    // By short name: the flag's argument, if it takes one.
    std::map<std::string, std::vector<MArgList::Item>> set;
};
