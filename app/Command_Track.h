#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TrackWrite.h"

struct ImportOptions
{
    std::string track;
    std::string output;
    std::size_t maxPoints = 64;      // 2 to 64
    std::optional<double> tolerance; // metres, > 0
    bool closed = false;
    std::optional<std::size_t> line;  // --track INDEX; without it the first usable line
    std::optional<double> height;     // metres above the sphere, for a line without heights
    bool drop = false;                // drop the path's points onto the ground
    std::vector<std::string> terrain; // elevation rasters: the ground of the drop
};

struct ExportOptions
{
    std::string project;
    std::size_t object = 0;
    ExportFormat format = ExportFormat::Gpx;
    std::optional<int> count;   // samples, start and end included, >= 2
    std::optional<double> step; // metres, > 0
    std::string output;         // empty: standard output
};

// Notes (the line taken without --track) go to err, the report to out.
void RunImport(const ImportOptions& options, const std::string& modulePath, std::ostream& out,
               std::ostream& err);
void RunImportList(const std::string& track, std::ostream& out);
void RunExport(const ExportOptions& options, const std::string& modulePath, std::ostream& out);
