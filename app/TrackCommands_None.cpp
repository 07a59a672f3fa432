#include "TrackCommands.h"

// A program built without the track formats has no import or export command.
void AddTrackCommands(CLI::App&, const std::string&, std::ostream&,
                      std::function<void(std::ostream&)>&)
{
}
