#include "VideoEncoder.h"

#include "ChildProcess.h"
#include "CommandError.h"
#include "FileSystem.h"
#include "OutputFile.h"

#include <filesystem>
#include <fstream>

namespace {
const char kProgram[] = "ffmpeg";           // Debian's ffmpeg package, found on the search path
constexpr std::size_t kCopyBlock = 1 << 16; // bytes per write of the finished video
} // namespace

// ffmpeg writes the video to a temporary file of the system's temporary folder (its format needs
// a file it can seek in); the finished video is then written to the target through the
// program's checked writer, which handles every kind of target.
struct VideoEncoder::Encoding
{
    std::string path;
    std::string temporary; // removed when the encoding ends
    ChildProcess encoder;

    ~Encoding()
    {
        if (!temporary.empty())
            platform::RemoveTemporary(temporary);
    }
};

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::Open(const std::string& path, int width, int height, int fps)
{
    m_encoding = std::make_unique<Encoding>();
    Encoding& e = *m_encoding;
    e.path = path;
    std::error_code code;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(code);
    if (code)
        Fail(path + ": no temporary folder for the encoder: " + code.message());
    int errorNumber = 0;
    const int descriptor =
        platform::CreateTemporary((folder / "qzhost-video.mp4").string(), e.temporary, errorNumber);
    if (descriptor < 0)
        Fail(path +
             ": cannot make a temporary file for the encoder: " + platform::ErrorText(errorNumber));
    platform::CloseFile(descriptor, errorNumber);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    // The temporary file's name says nothing of the format, so the container is named.
    const std::vector<std::string> arguments = {
        kProgram,   "-hide_banner", "-loglevel", "error",    "-nostats", "-f", "rawvideo",
        "-pix_fmt", "rgba",         "-s",        size,       "-r",       rate, "-i",
        "pipe:0",   "-c:v",         "libx264",   "-pix_fmt", "yuv420p",  "-r", rate,
        "-f",       "mp4",          "-y",        e.temporary};
    std::string error;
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
    std::ifstream video(e.temporary, std::ios::binary);
    if (!video)
        Fail(e.path + ": cannot read what ffmpeg wrote");
    OutputFile file(e.path);
    if (!file.Open(error))
        Fail(error);
    std::vector<char> block(kCopyBlock);
    while (video) {
        video.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::size_t got = static_cast<std::size_t>(video.gcount());
        if (got > 0 && !file.Write(block.data(), got, error))
            Fail(error);
    }
    if (video.bad())
        Fail(e.path + ": cannot read what ffmpeg wrote");
    if (!file.Commit(error))
        Fail(error);
}

bool VideoAvailable(std::string&)
{
    return true;
}
