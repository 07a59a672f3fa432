#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An H.264 video (MP4) made by the ffmpeg program from raw frames: the frames go to its standard
// input, the video it writes to its standard output goes through the program's checked writer
// (OutputFile) into a temporary file beside the target, which replaces the target when the video
// is complete. Width and height must be even (the encoding's colour planes are half size).
class VideoEncoder
{
public:
    VideoEncoder();
    ~VideoEncoder(); // without Finish, ffmpeg is stopped and the target left as it was
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts ffmpeg for width x height frames at fps frames per second; throws a CommandError.
    void Open(const std::string& path, int width, int height, int fps);
    // One frame of RGBA bytes, row 0 at the top; throws a CommandError when ffmpeg fails.
    void Add(const std::vector<std::uint8_t>& pixels);
    // Waits for ffmpeg and checks what it wrote; the video is complete and flushed beside the
    // target, not yet in place. Throws a CommandError.
    void Finish();
    // Puts the finished video in place of the target; throws a CommandError.
    void Commit();

private:
    struct Encoding; // the build's own: the running encoder and its output file
    std::unique_ptr<Encoding> m_encoding;
};

// False when this build cannot write videos (the message says why).
bool VideoAvailable(std::string& why);
