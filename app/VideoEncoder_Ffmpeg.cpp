#include "VideoEncoder.h"

#include "ChildProcess.h"
#include "CommandError.h"
#include "OutputFile.h"

#include <algorithm>
#include <cstring>

namespace {
const char kProgram[] = "ffmpeg"; // Debian's ffmpeg package, found on the search path
// The container's opening boxes, each a 4-byte big-endian size and a 4-byte type: a stream that
// a player can open starts with the file type, then (fragmented, written as it goes) the movie
// header, before any frame.
constexpr std::size_t kBoxHeaderBytes = 8;
constexpr std::size_t kBoxTypeOffset = 4;
// Bytes kept for the check: the file type box (its header, a brand, a version and a few
// compatible brands: 28 to 40 bytes as ffmpeg writes it) and the next box's header.
constexpr std::size_t kOpeningBytes = 256;
const char kFileTypeBox[] = "ftyp";
const char kMovieBox[] = "moov";

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}
} // namespace

// ffmpeg writes a fragmented MP4, which needs no seeking, to its standard output; every byte of
// it goes through the program's checked writer into a temporary file beside the target. A failed
// write stops ffmpeg at once; the target is replaced only when ffmpeg has exited with success and
// what it wrote opens as a video.
struct VideoEncoder::Encoding
{
    explicit Encoding(const std::string& target) : path(target), file(target) {}

    std::string path;
    OutputFile file;
    std::string writeError;            // the writer's message when a write failed
    std::vector<std::uint8_t> opening; // the first bytes, for the check of the opening boxes
    ChildProcess encoder;              // declared last: stopped before the file is dropped

    bool Take(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        if (opening.size() < kOpeningBytes)
            opening.insert(opening.end(), bytes,
                           bytes + std::min(size, kOpeningBytes - opening.size()));
        return file.Write(data, size, writeError);
    }
    // Whether the output opens with the file type box followed by the movie header.
    bool OpensAsVideo() const
    {
        if (opening.size() < 2 * kBoxHeaderBytes ||
            std::memcmp(opening.data() + kBoxTypeOffset, kFileTypeBox, 4) != 0)
            return false;
        const std::size_t second = BigEndian32(opening.data());
        return second + kBoxHeaderBytes <= opening.size() &&
               std::memcmp(opening.data() + second + kBoxTypeOffset, kMovieBox, 4) == 0;
    }
};

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::Open(const std::string& path, int width, int height, int fps)
{
    m_encoding = std::make_unique<Encoding>(path);
    Encoding& e = *m_encoding;
    std::string error;
    if (!e.file.Open(error))
        Fail(error);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    const std::vector<std::string> arguments = {kProgram,
                                                "-hide_banner",
                                                "-loglevel",
                                                "error",
                                                "-nostats",
                                                "-f",
                                                "rawvideo",
                                                "-pix_fmt",
                                                "rgba",
                                                "-s",
                                                size,
                                                "-r",
                                                rate,
                                                "-i",
                                                "pipe:0",
                                                "-c:v",
                                                "libx264",
                                                "-pix_fmt",
                                                "yuv420p",
                                                "-r",
                                                rate,
                                                "-f",
                                                "mp4",
                                                "-movflags",
                                                "frag_keyframe+empty_moov+default_base_moof",
                                                "pipe:1"};
    if (!e.encoder.Start(arguments, error,
                         [&e](const void* data, std::size_t n) { return e.Take(data, n); }))
        Fail(path + ": " + error +
             " (the video needs the ffmpeg program, Debian's ffmpeg package)");
}

void VideoEncoder::Add(const std::vector<std::uint8_t>& pixels)
{
    Encoding& e = *m_encoding;
    if (!e.encoder.Write(pixels.data(), pixels.size())) {
        std::string error;
        e.encoder.Finish(error);
        if (e.encoder.OutputFailed())
            Fail(e.writeError);
        Fail(e.path + ": ffmpeg stopped reading the frames: " + error);
    }
}

void VideoEncoder::Finish()
{
    Encoding& e = *m_encoding;
    std::string error;
    if (!e.encoder.Finish(error)) {
        if (e.encoder.OutputFailed())
            Fail(e.writeError);
        Fail(e.path + ": ffmpeg failed: " + error + "; the previous file is unchanged");
    }
    if (!e.OpensAsVideo())
        Fail(e.path + ": ffmpeg wrote no playable video; the previous file is unchanged");
    if (!e.file.Finish(error))
        Fail(error);
}

void VideoEncoder::Commit()
{
    std::string error;
    if (!m_encoding->file.Commit(error))
        Fail(error);
}

bool VideoAvailable(std::string&)
{
    return true;
}
