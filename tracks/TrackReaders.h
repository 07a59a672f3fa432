#pragma once

#include "TrackFile.h"

#include <string>

// The readers of each format, on the whole text of a file. Each fills document.lines in file
// order, or returns false with one line starting with sourceName.
bool ParseXmlTrack(const std::string& text, const std::string& sourceName, TrackDocument& document,
                   std::string& error);
bool ParseGeoJsonTrack(const std::string& text, const std::string& sourceName,
                       TrackDocument& document, std::string& error);
