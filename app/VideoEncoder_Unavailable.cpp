#include "VideoEncoder.h"

#include "CommandError.h"

// The build without video output: the command refuses --video before it renders anything.

struct VideoEncoder::Encoding
{
};

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::Open(const std::string& path, int, int, int)
{
    Fail(path + ": this build of qzhost writes no videos");
}

void VideoEncoder::Add(const std::vector<std::uint8_t>&) {}

void VideoEncoder::Finish() {}

void VideoEncoder::Commit() {}

bool VideoAvailable(std::string& why)
{
    why = "this build of qzhost writes no videos";
    return false;
}
