/*
 * CopyAttributesFrom copies the descriptive settings and the function; owner and type stay as
 * constructed, and no value is copied.
 */
#include "VexaCore.h"

Param::Param(ParamObj* owner, ParamType type) : m_owner(owner), m_type(type) {}

Param::~Param() = default;

void Param::CopyAttributesFrom(const Param& other)
{
    name = other.name;
    editorKind = other.editorKind;
    group = other.group;
    indexFlag = other.indexFlag;
    evalFlag = other.evalFlag;
    converter = other.converter;
    m_function = other.m_function;
}
