// The entry of the benchmarks that draw or deform the presentation's own
// media: offscreen and silent, run where data/ is (or in QUILLANE_DATA_DIR).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (const char *data = std::getenv("QUILLANE_DATA_DIR"))
        std::filesystem::current_path(data);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
