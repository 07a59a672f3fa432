#include "VexaCore.h"

Plugin::Plugin() = default;
Plugin::Plugin(const Plugin&) = default;
Plugin& Plugin::operator=(const Plugin&) = default;
Plugin::~Plugin() = default;

// A bare factory offers no class: identity 0, no objects, no description.
unsigned Plugin::UniqueID()
{
    return 0;
}
OTYPE Plugin::Type()
{
    return 0;
}
unsigned Plugin::ObjectTypeFamily()
{
    return 0;
}
Plugged* Plugin::Create()
{
    return nullptr;
}
std::string Plugin::Description()
{
    return std::string();
}
int Plugin::Reserved()
{
    return 0;
}
