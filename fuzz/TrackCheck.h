#pragma once

#include "TrackFile.h"

#include <string>

// What every track reader promises, checked on one parse of text as sourceName: a refusal is
// one line that starts with the source name and quotes no more than a short prefix of the
// input, and leaves the document as it was; what is read holds finite coordinates and heights
// in their ranges. Aborts otherwise, as a fuzz finding.
void CheckTrackParse(bool parsed, const TrackDocument& document, const TrackDocument& before,
                     const std::string& sourceName, const std::string& error);

// A document that a successful parse must have replaced.
TrackDocument SentinelDocument();
