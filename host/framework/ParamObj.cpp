#include "VexaCore.h"

ParamObj::ParamObj() = default;

// The copy owns clones of the parameters (with itself as owner) and its own sub-plug names.
// The notification log is the object's own history and is not copied.
ParamObj::ParamObj(const ParamObj& other) : Plugged(other)
{
    CopyParamsFrom(other);
}

ParamObj& ParamObj::operator=(const ParamObj& other)
{
    if (this == &other)
        return *this;
    Plugged::operator=(other);
    FreeParams();
    CopyParamsFrom(other);
    return *this;
}

ParamObj::~ParamObj()
{
    FreeParams();
}

Param* ParamObj::GetParam(int index) const
{
    if (m_params == nullptr || index < 0 || index >= m_numParams)
        return nullptr;
    return m_params[index];
}

std::string ParamObj::SubPlugName(int index) const
{
    if (m_subPlugNames == nullptr || index < 0 || index >= m_numSubPlugs)
        return std::string();
    return m_subPlugNames[index];
}

void ParamObj::Update(int which, FunContext*)
{
    m_notifications.push_back(ParamNotification{ParamNotification::Update, which});
}

void ParamObj::AnimationStart() {}
void ParamObj::AnimationUpdate() {}
void ParamObj::AnimationEnd() {}
SPWidgetType ParamObj::SubPlugWidgetType(int)
{
    return 0;
}
void ParamObj::SubPlugType(int, std::vector<OTYPEFamilyPair>&) {}
int ParamObj::SubPlugCreate(int)
{
    return 0;
}
int ParamObj::ParamVersion()
{
    return 0;
}
int ParamObj::OldVersionParamLoad(int, VexaInputStream&)
{
    return 0;
}
int ParamObj::OldVersionNumParams(int)
{
    return 0;
}
// Without older layouts a stored index is the current index.
int ParamObj::ParamVersionConvert(int, int index)
{
    return index;
}
void ParamObj::ParamPostLoad(int, int, Param*) {}

void ParamObj::PrepareForParameterSetChanged()
{
    m_notifications.push_back(ParamNotification{ParamNotification::Prepare, 0});
}

void ParamObj::ParameterSetChanged()
{
    m_notifications.push_back(ParamNotification{ParamNotification::Changed, 0});
}

void ParamObj::TellDependsOn(int message, void*)
{
    m_notifications.push_back(ParamNotification{ParamNotification::DependsOn, message});
}

// The stand-in keeps no dependency graph: sub-plug links and dependency messages end here.
void ParamObj::SetSubPlug(int, Plugged*) {}
void ParamObj::HandleDependsOnMessage(int, void*) {}
void ParamObj::HandleDependedOnByMessage(int, void*) {}

void ParamObj::FreeParams()
{
    if (m_params != nullptr) {
        for (int i = 0; i < m_numParams; ++i)
            delete m_params[i];
        delete[] m_params;
    }
    delete[] m_subPlugNames;
    m_params = nullptr;
    m_numParams = 0;
    m_subPlugNames = nullptr;
    m_numSubPlugs = 0;
}

// Expects no parameters of its own (freshly built or freed).
void ParamObj::CopyParamsFrom(const ParamObj& other)
{
    if (other.m_params != nullptr && other.m_numParams > 0) {
        m_params = new Param*[other.m_numParams];
        m_numParams = other.m_numParams;
        for (int i = 0; i < m_numParams; ++i)
            m_params[i] = nullptr; // a throwing Clone below leaves a freeable array
        for (int i = 0; i < m_numParams; ++i)
            m_params[i] = other.m_params[i] != nullptr ? other.m_params[i]->Clone(this) : nullptr;
    }
    if (other.m_subPlugNames != nullptr && other.m_numSubPlugs > 0) {
        m_subPlugNames = new std::string[other.m_numSubPlugs];
        m_numSubPlugs = other.m_numSubPlugs;
        for (int i = 0; i < m_numSubPlugs; ++i)
            m_subPlugNames[i] = other.m_subPlugNames[i];
    }
}
