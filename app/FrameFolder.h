#pragma once

#include <string>

// Numbered frame files (frame_0001.png, ...) put into a folder all at once: they are written to
// a hidden temporary folder inside it and moved into place by Commit, which also removes the
// frames of an earlier, longer run (only names a run writes: "frame_" and 4 to 9 digits). Without
// a Commit, or when a termination signal ends the program, the temporary folder is removed and
// the folder keeps what it had.
class FrameFolder
{
public:
    explicit FrameFolder(std::string folder);
    ~FrameFolder();
    FrameFolder(const FrameFolder&) = delete;
    FrameFolder& operator=(const FrameFolder&) = delete;

    // Creates the folder when missing and the temporary folder in it; throws a CommandError.
    void Open(int frameCount);
    // Where frame index (1 to frameCount) is to be written before Commit.
    std::string TemporaryFramePath(int index) const;
    std::string FrameName(int index) const;
    // text with the temporary folder's path replaced by the folder's (for messages).
    std::string AsInFolder(std::string text) const;
    // Moves every frame into the folder; throws a CommandError.
    void Commit();

private:
    std::string m_folder;
    std::string m_temporary; // empty when there is none
    int m_count = 0;
    int m_digits = 4; // of the frame numbers, at least 4
};
