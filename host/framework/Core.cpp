/*
 * Keeps a registry of factories looked up by numeric id and supplies terrain heights to a
 * parameter object. Evaluating that object's height parameter calls back into PlanetHeight, which
 * asks the function given to SetTerrain. Registered factories belong to the core, which deletes
 * them on replacement, in ClearFactories and on destruction.
 */
#include "VexaCore.h"

#include <memory>

namespace {
// The host's planet surface as a parameter object: parameter 0 is its sea level (scene units,
// not used by the stand-in), parameter 1 evaluates the terrain height at the evaluation position.
class SurfaceObject : public ParamObj
{
public:
    explicit SurfaceObject(Core* core)
    {
        m_params = new Param*[kParamCount]();
        m_numParams = kParamCount;
        auto* seaLevel = new SParam<double>(this, 0.0);
        seaLevel->name = "Sea Level";
        m_params[0] = seaLevel;
        auto* height = new SParam<double>(this, 0.0);
        height->name = "Ground Height";
        height->evalFlag = 1;
        // The lambda keeps a raw pointer to the core, so the core must outlive this object; the
        // core's destructor deletes it.
        height->AttachFunction(
            [core](FunContext* context) { return core->PlanetHeight(context, 0); });
        m_params[1] = height;
    }

    std::string ClassName() override { return "Surface"; }

private:
    static constexpr int kParamCount = 2;
};
} // namespace

Core globalCore;

Core::Core() : surfaceObject(new SurfaceObject(this)) {}

Core::~Core()
{
    ClearFactories();
    delete surfaceObject;
}

double Core::PlanetHeight(FunContext* context, int layer)
{
    // Without a terrain function or a context, or for a layer other than 0, the height is 0.
    if (context == nullptr || layer != 0 || !m_terrain)
        return 0.0;
    return m_terrain(context->evalPosition);
}

void Core::SetTerrain(std::function<double(const Vec3d&)> height)
{
    m_terrain = height;
}

void Core::RegisterFactory(Plugin* factory)
{
    if (factory == nullptr)
        return;
    const unsigned id = factory->UniqueID();
    // Iterating by reference lets a new factory take over the slot of the one with the same id.
    // Registering the same pointer again must not delete it.
    for (Plugin*& existing : m_factories) {
        if (existing->UniqueID() == id) {
            if (existing != factory)
                delete existing;
            existing = factory;
            return;
        }
    }
    m_factories.push_back(factory);
}

Plugin* Core::FindFactory(unsigned uniqueID) const
{
    for (Plugin* factory : m_factories)
        if (factory->UniqueID() == uniqueID)
            return factory;
    return nullptr;
}

Plugged* Core::CreateObject(unsigned uniqueID)
{
    Plugin* factory = FindFactory(uniqueID);
    return factory != nullptr ? factory->Create() : nullptr;
}

void Core::ClearFactories()
{
    for (Plugin* factory : m_factories)
        delete factory;
    m_factories.clear();
}
