#include "WindowEntry.h"

// This build has no window (no GLFW or Dear ImGui for its platform).
ViewRunner WindowRunner()
{
    return nullptr;
}
