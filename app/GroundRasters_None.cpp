#include "GroundRasters.h"

#include "CommandError.h"

// A build without GDAL reads no elevation rasters.
struct GroundRasters::Impl
{
};

GroundRasters::GroundRasters(const std::vector<std::string>& paths)
{
    if (!paths.empty())
        Fail(paths.front() +
             ": this build of qzhost reads no elevation rasters (it was built without GDAL)");
}

GroundRasters::~GroundRasters() = default;

void GroundRasters::RequireReadable() const {}

std::string GroundRasters::ReadFault() const
{
    return {};
}

const GroundRasters* GroundRasters::Installed()
{
    return nullptr;
}

std::vector<GroundRasters::Area> GroundRasters::Areas() const
{
    return {};
}

double GroundRasters::HeightAt(double, double) const
{
    return 0.0;
}
