/*
 * Lets plug-ins of different kinds be deleted through one base.
 */
#pragma once
#include "USD_API.h"

class USD_API HfPluginBase {
public:
    virtual ~HfPluginBase();
};
