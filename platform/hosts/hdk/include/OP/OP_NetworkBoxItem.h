#pragma once
// SDK header: OP/OP_NetworkBoxItem.h
// The base of everything that can sit in a network box.

#include "HDK_API.h"

class HDK_API OP_NetworkBoxItem {
public:
    virtual ~OP_NetworkBoxItem() = default;
};
