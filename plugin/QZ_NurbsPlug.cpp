#include "QZ_NurbsPlug.h"

#include "QZ_Nurbs.h"

#include <new>

unsigned QZ_NurbsPlug::UniqueID() { return 0x80000113u; }
OTYPE QZ_NurbsPlug::Type() { return 25; }
unsigned QZ_NurbsPlug::ObjectTypeFamily() { return 16; }

Plugged* QZ_NurbsPlug::Create()
{
    return new (std::nothrow) QZ_Nurbs(); // null when memory is short; a throwing
}                                         // constructor still frees the block

std::string QZ_NurbsPlug::Description() { return "QZ_Nurbs"; }
