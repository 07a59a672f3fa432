#pragma once

#include "VexaCore.h"

#include <string>

// The module's one factory: makes QZ_Nurbs objects for the host.
class QZ_NurbsPlug : public Plugin
{
public:
    QZ_NurbsPlug() = default;
    QZ_NurbsPlug(const QZ_NurbsPlug&) = default;
    QZ_NurbsPlug& operator=(const QZ_NurbsPlug&) = default;

    unsigned UniqueID() override;
    OTYPE Type() override;
    unsigned ObjectTypeFamily() override;
    Plugged* Create() override;
    std::string Description() override;
};
