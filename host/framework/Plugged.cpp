#include "VexaCore.h"

namespace {
constexpr int kDone = 1;
constexpr int kNotDone = 0;
} // namespace

Converter globalConverter;

Converter::~Converter() = default;

Plugged::Plugged() = default;
Plugged::Plugged(const Plugged& other) = default;
Plugged& Plugged::operator=(const Plugged& other) = default;
Plugged::~Plugged() = default;

// A bare host object has no class of its own: identity 0 and an empty class word.
unsigned Plugged::UniqueID()
{
    return 0;
}
OTYPE Plugged::ObjectType()
{
    return 0;
}
unsigned Plugged::ObjectTypeFamily()
{
    return 0;
}
std::string Plugged::ClassName()
{
    return std::string();
}

int Plugged::Load(VexaInputStream& s)
{
    std::string name;
    s >> name;
    if (s.Failed())
        return kNotDone; // the name stays as it was
    m_name = name;
    return kDone;
}

int Plugged::Save(VexaOutputStream& s)
{
    s << m_name;
    return s.Failed() ? kNotDone : kDone;
}

int Plugged::PostLoad(TList<Plugged*>*)
{
    return kDone;
}

Plugged* Plugged::Clone(int, int)
{
    Plugged* copy = globalCore.CreateObject(UniqueID());
    if (copy != nullptr)
        copy->m_name = m_name;
    return copy;
}
