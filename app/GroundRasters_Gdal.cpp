#include "GroundRasters.h"

#include "CommandError.h"
#include "RasterTerrain.h"
#include "VexaCore.h"

namespace {
const GroundRasters* g_installed = nullptr; // the one installed now, not owned
} // namespace

struct GroundRasters::Impl
{
    RasterTerrain terrain;
};

GroundRasters::GroundRasters(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    auto impl = std::make_unique<Impl>();
    for (const std::string& path : paths) {
        std::string error;
        if (!impl->terrain.Add(path, error))
            Fail(error);
    }
    m_impl = std::move(impl);
    const RasterTerrain* terrain = &m_impl->terrain;
    globalCore.SetTerrain([terrain](const Vec3d& world) { return terrain->HeightOver(world); });
    g_installed = this;
}

GroundRasters::~GroundRasters()
{
    if (!m_impl)
        return;
    globalCore.SetTerrain({});
    g_installed = nullptr;
}

std::string GroundRasters::ReadFault() const
{
    return m_impl ? m_impl->terrain.ReadFault() : std::string();
}

void GroundRasters::RequireReadable() const
{
    if (m_impl && !m_impl->terrain.ReadFault().empty())
        Fail(m_impl->terrain.ReadFault());
}

const GroundRasters* GroundRasters::Installed()
{
    return g_installed;
}

std::vector<GroundRasters::Area> GroundRasters::Areas() const
{
    std::vector<Area> areas;
    if (!m_impl)
        return areas;
    for (const RasterTerrain::Bounds& b : m_impl->terrain.RasterBounds())
        areas.push_back({b.south, b.north, b.west, b.east, b.cellDegrees});
    return areas;
}

double GroundRasters::HeightAt(double latitude, double longitude) const
{
    return m_impl ? m_impl->terrain.HeightAt(latitude, longitude) : 0.0;
}
