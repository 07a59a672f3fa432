#pragma once

// Faults that tests plant in the file calls of FileSystem.h, since no environment makes a sync,
// a close or a rename fail on demand. Unarmed (as in every ordinary run) the calls behave as the
// system's do.
namespace platform {

enum class FileCall { Read, Write, Sync, Close, Replace };

// The next call of that kind fails with errorNumber (an errno value) as the system's call would:
// a read, write, sync or rename is not made; a close is made (so no descriptor leaks) but reports
// the failure. One failure per arming; arming again before it is taken replaces it.
void FailNextCall(FileCall call, int errorNumber);
// Whether a failure was armed for call, which takes it; errorNumber is then its error.
bool TakePlantedFailure(FileCall call, int& errorNumber);

} // namespace platform
