#include "bitmap_loader.h"
#include "bmp_writer.h"
#include "generator.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace velabrin;

// A picture with something in every column and every bank, so no layout gets an easy ride.
Picture BusyPicture() {
    Picture picture(84, 49, kWhite);
    unsigned seed = 12345;
    for (int y = 0; y < 49; ++y) {
        for (int x = 0; x < 84; ++x) {
            seed = seed * 1103515245u + 12345u;
            picture.setPixel(x, y, (seed >> 16) & 1 ? kBlack : kWhite);
        }
    }
    return picture;
}

void ConvertImage(benchmark::State &state) {
    const bool assembler = state.range(0) != 0;
    const bool imageOnly = state.range(1) != 0;
    GeneratorState generatorState;
    PictureSurface surface(kWhite);
    surface.SetPicture(BusyPicture());
    FixedCodeOptions options(assembler ? Language::Assembler : Language::C, NumberBase::Hexadecimal,
                             false, imageOnly);
    StringCodeText text;
    Generator generator(generatorState, surface, options, text);
    for (auto _ : state) {
        generator.ConvertImage();
        benchmark::DoNotOptimize(text.text().data());
    }
    state.SetLabel(std::string(assembler ? "assembler" : "C") +
                   (imageOnly ? ", image only" : ", with commands"));
}
BENCHMARK(ConvertImage)->ArgNames({"asm", "image_only"})->ArgsProduct({{0, 1}, {0, 1}});

// An 85 × 49 one-bit file, the size the help text recommends, with something in every byte.
std::vector<std::uint8_t> HelpSizedFile() {
    testing::BmpFixture fixture;
    fixture.width = 85;
    fixture.height = 49;
    fixture.bitsPerPixel = 1;
    fixture.palette = {kBlack, kWhite};
    fixture.pixel = [](int x, int y) {
        return static_cast<std::uint32_t>((x * 7 + y * 3) % 5 < 2);
    };
    return testing::MakeBmp(fixture);
}

void LoadBitmapFileHelpSized(benchmark::State &state) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "velabrin_bench_85x49.bmp";
    testing::WriteBytes(path, HelpSizedFile());
    for (auto _ : state) {
        LoadResult result = LoadBitmapFile(path);
        if (!result)
            state.SkipWithError(result.reason().c_str());
        benchmark::DoNotOptimize(result);
    }
    std::filesystem::remove(path);
}
BENCHMARK(LoadBitmapFileHelpSized);

void DecodeBitmapHelpSized(benchmark::State &state) {
    const std::vector<std::uint8_t> bytes = HelpSizedFile();
    for (auto _ : state) {
        LoadResult result = DecodeBitmap(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(DecodeBitmapHelpSized);

} // namespace

BENCHMARK_MAIN();
