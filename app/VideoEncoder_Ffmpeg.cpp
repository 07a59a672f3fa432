#include "VideoEncoder.h"

#include "AtomicFile.h"
#include "ChildProcess.h"
#include "CommandError.h"

namespace {
const char kProgram[] = "ffmpeg"; // Debian's ffmpeg package, found on the search path
} // namespace

struct VideoEncoder::Encoding
{
    std::string path;
    std::unique_ptr<AtomicFile> file;
    ChildProcess encoder;
};

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::Open(const std::string& path, int width, int height, int fps)
{
    m_encoding = std::make_unique<Encoding>();
    Encoding& e = *m_encoding;
    e.path = path;
    e.file = std::make_unique<AtomicFile>(path);
    std::string error;
    if (!e.file->Open(error))
        Fail(error);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    // The temporary file's name says nothing of the format, so the container is named.
    const std::vector<std::string> arguments = {
        kProgram, "-hide_banner", "-loglevel", "error",   "-nostats",
        "-f",     "rawvideo",     "-pix_fmt",  "rgba",    "-s",
        size,     "-r",           rate,        "-i",      "pipe:0",
        "-c:v",   "libx264",      "-pix_fmt",  "yuv420p", "-r",
        rate,     "-f",           "mp4",       "-y",      e.file->TemporaryPath()};
    if (!e.encoder.Start(arguments, error))
        Fail(path + ": " + error +
             " (the video needs the ffmpeg program, Debian's ffmpeg package)");
}

void VideoEncoder::Add(const std::vector<std::uint8_t>& pixels)
{
    Encoding& e = *m_encoding;
    if (!e.encoder.Write(pixels.data(), pixels.size())) {
        std::string error;
        e.encoder.Finish(error);
        Fail(e.path + ": ffmpeg stopped reading the frames: " + error);
    }
}

void VideoEncoder::Finish()
{
    Encoding& e = *m_encoding;
    std::string error;
    if (!e.encoder.Finish(error))
        Fail(e.path + ": ffmpeg failed: " + error);
    if (!e.file->Commit(error))
        Fail(error);
}

bool VideoAvailable(std::string&)
{
    return true;
}
