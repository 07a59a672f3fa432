// Fuzz target: bytes as a project file through the host's loader into curve objects (current
// parameter values or an older layout, Load, PostLoad). A refused file must say why and hand
// over no object. A loaded project must answer every path query, and what it saves must load
// again and save the very same bytes: loading never yields a state that cannot be stored.

#include "NurbsProject.h"
#include "PathExercise.h"
#include "ProjectFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// A violated expectation is a finding: abort so that the fuzzer keeps the input.
void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

void DeleteAll(std::vector<Plugged*>& objects)
{
    for (Plugged* object : objects)
        delete object;
    objects.clear();
}

std::vector<std::uint8_t> SaveAll(const std::vector<Plugged*>& objects)
{
    std::vector<std::uint8_t> bytes = fuzzsupport::SavedProject(objects);
    Expect(!bytes.empty());
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = (fuzzsupport::RegisterNurbsFactory(), true);
    Expect(registered);

    VexaInputStream input(data, size);
    std::vector<Plugged*> objects;
    std::string error;
    if (!LoadProjectFromStream(input, "input.vxp", &objects, &error)) {
        Expect(objects.empty() && error.rfind("input.vxp: ", 0) == 0);
        return 0;
    }
    for (Plugged* object : objects)
        if (auto* path = dynamic_cast<QZ_Nurbs*>(object))
            fuzzsupport::ExercisePath(*path);

    const std::vector<std::uint8_t> saved = SaveAll(objects);
    std::vector<Plugged*> reloaded;
    VexaInputStream again(saved);
    Expect(LoadProjectFromStream(again, "saved.vxp", &reloaded, &error));
    Expect(SaveAll(reloaded) == saved);
    DeleteAll(reloaded);
    DeleteAll(objects);
    return 0;
}
