// Runs a fuzz target over files without fuzzing: each argument is a file or a folder whose
// regular files are all run, in name order. The run fails when no input was found, so that an
// empty corpus cannot pass unnoticed; a finding aborts as it does under the fuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
namespace fs = std::filesystem;

std::vector<fs::path> Inputs(const fs::path& argument)
{
    std::vector<fs::path> inputs;
    std::error_code code;
    if (fs::is_directory(argument, code)) {
        for (const auto& entry : fs::directory_iterator(argument, code))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
        std::sort(inputs.begin(), inputs.end());
    } else if (fs::is_regular_file(argument, code)) {
        inputs.push_back(argument);
    } else {
        std::fprintf(stderr, "%s: no such file or folder\n", argument.string().c_str());
    }
    return inputs;
}
} // namespace

int main(int argc, char** argv)
{
    std::size_t count = 0;
    for (int a = 1; a < argc; ++a) {
        for (const fs::path& path : Inputs(argv[a])) {
            std::ifstream file(path, std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                                  std::istreambuf_iterator<char>());
            std::printf("%s (%zu bytes)\n", path.filename().string().c_str(), bytes.size());
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++count;
        }
    }
    std::printf("%zu inputs run\n", count);
    return count > 0 ? 0 : 1;
}
