#include "bitmap_loader.h"
#include "bmp_writer.h"
#include "fixture_files.h"
#include "generator.h"
#include "picture_decoding.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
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

// Files whose size grows a thousandfold while the part the surface shows stays the same. The
// loader should cost the same on all of them; QImage, which decodes everything, is the yardstick.
// Only the header and the shown corner are written, the rest is a hole, so a 1.2 GB file takes a
// few kilobytes of disk and appears in no time.
constexpr int kShownWidth = 85; // one more than the surface, as the help text recommends
constexpr int kShownHeight = 49;
constexpr double kLoaderBudgetMiB = 64;
// Qt's BMP reader refuses anything larger whatever the allocation limit, so the baseline's
// biggest file is this one; 20000 x 20000 shows only that Qt gives up.
constexpr std::uint64_t kQtLargestPixels = 16384ull * 16384ull;

// Distinct red, green and blue, so a swapped byte order or a wrong row shows as a mismatch.
PixelColor CornerColor(int x, int y) {
    return MakePixelColor(static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 5),
                          static_cast<std::uint8_t>(255 - x - y));
}

class SparseBmp {
public:
    SparseBmp(int width, int height)
        : m_width(width), m_height(height),
          m_path(std::filesystem::temp_directory_path() /
                 ("velabrin_bench_" + std::to_string(getpid()) + "_" + std::to_string(width) + "x" +
                  std::to_string(height) + ".bmp")) {
        m_size = 54 + (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4 *
                          static_cast<std::uint64_t>(height);
        m_ready =
            velabrin::testing::WriteSparseBmp(m_path, width, height, std::min(width, kShownWidth),
                                              std::min(height, kShownHeight), CornerColor);
    }
    ~SparseBmp() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    SparseBmp(const SparseBmp &) = delete;
    SparseBmp &operator=(const SparseBmp &) = delete;

    bool ready() const { return m_ready; }
    const std::filesystem::path &path() const { return m_path; }
    std::uint64_t size() const { return m_size; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width;
    int m_height;
    std::filesystem::path m_path;
    std::uint64_t m_size = 0;
    bool m_ready = false;
};

// A timing says nothing if the loader read the wrong rows, so the corner is compared first.
bool CornerMatches(const Picture &picture, const SparseBmp &file) {
    if (picture.width() != file.width() || picture.height() != file.height())
        return false;
    for (int y = 0; y < std::min(picture.keptHeight(), kShownHeight); ++y)
        for (int x = 0; x < std::min(picture.keptWidth(), kShownWidth); ++x)
            if (picture.pixel(x, y) != CornerColor(x, y))
                return false;
    return true;
}

bool CornerMatches(const QImage &image, const SparseBmp &file) {
    if (image.width() != file.width() || image.height() != file.height())
        return false;
    for (int y = 0; y < std::min(image.height(), kShownHeight); ++y) {
        for (int x = 0; x < std::min(image.width(), kShownWidth); ++x) {
            const QRgb rgb = image.pixel(x, y);
            if (MakePixelColor(static_cast<std::uint8_t>(qRed(rgb)),
                               static_cast<std::uint8_t>(qGreen(rgb)),
                               static_cast<std::uint8_t>(qBlue(rgb))) != CornerColor(x, y))
                return false;
        }
    }
    return true;
}

// No QGuiApplication: BMP is built into QtGui, so the reader needs neither plugins nor a display.
QImage ReadWithQt(const SparseBmp &file, QString *error) {
    // Qt refuses images over 256 MB by default; the baseline has to decode the big ones too.
    QImageReader::setAllocationLimit(0);
    QImageReader reader(QString::fromStdString(file.path().string()));
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

// Peak resident memory of a child that runs `work` and exits, in KiB; -1 if it failed. The
// child starts with the parent's pages already counted, which is why callers subtract an idle
// child's figure.
template <typename Work> long ChildPeakKiB(Work work) {
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) // _exit: the child must not run the parent's destructors, which delete files
        _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// The load's own peak, measured once per case: the library calls a benchmark several times
// while it settles on an iteration count, and the big baseline load takes seconds.
template <typename Load> double LoadPeakMiB(const std::string &key, Load load) {
    static std::map<std::string, double> measured;
    if (auto found = measured.find(key); found != measured.end())
        return found->second;
    // Heap pages the parent freed but still holds would be inherited by the child and reused
    // without showing in its peak; after an earlier big load that hides megabytes.
    malloc_trim(0);
    const long idle = ChildPeakKiB([] { return true; });
    const long loading = ChildPeakKiB(load);
    const double peak = idle < 0 || loading < 0 ? -1 : (loading - idle) / 1024.0;
    measured[key] = peak;
    return peak;
}

void SetFileCounters(benchmark::State &state, const SparseBmp &file, double peakMiB) {
    state.counters["file_bytes"] =
        benchmark::Counter(static_cast<double>(file.size()), benchmark::Counter::kDefaults,
                           benchmark::Counter::kIs1024);
    state.counters["peak_MiB"] = peakMiB;
    state.SetLabel("24-bit bottom-up, sparse");
}

void LoadSparseBmp(benchmark::State &state, int width, int height) {
    const SparseBmp file(width, height);
    if (!file.ready()) {
        state.SkipWithError("could not write the sparse file");
        return;
    }
    {
        const LoadResult first = LoadBitmapFile(file.path());
        if (!first) {
            state.SkipWithError(first.reason().c_str());
            return;
        }
        if (!CornerMatches(first.picture(), file)) {
            state.SkipWithError("the loaded corner differs from the one written");
            return;
        }
    }
    for (auto _ : state) {
        LoadResult result = LoadBitmapFile(file.path());
        benchmark::DoNotOptimize(result);
    }
    const double peak = LoadPeakMiB("velabrin " + file.path().string(),
                                    [&] { return LoadBitmapFile(file.path()).ok(); });
    SetFileCounters(state, file, peak);
    if (peak < 0) {
        state.SkipWithError("could not measure the peak memory in a child process");
    } else if (peak >= kLoaderBudgetMiB) {
        const std::string message = "peak " + std::to_string(peak) + " MiB, over the " +
                                    std::to_string(kLoaderBudgetMiB) + " MiB budget";
        state.SkipWithError(message.c_str());
    }
}
BENCHMARK_CAPTURE(LoadSparseBmp, 85x49, 85, 49)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadSparseBmp, 2000x2000, 2000, 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadSparseBmp, 16384x16384, 16384, 16384)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadSparseBmp, 20000x20000, 20000, 20000)->Unit(benchmark::kMillisecond);

void QImageSparseBmp(benchmark::State &state, int width, int height) {
    const SparseBmp file(width, height);
    if (!file.ready()) {
        state.SkipWithError("could not write the sparse file");
        return;
    }
    {
        QString error;
        const QImage first = ReadWithQt(file, &error);
        if (first.isNull()) {
            std::string message = "QImageReader failed: " + error.toStdString();
            if (static_cast<std::uint64_t>(width) * height > kQtLargestPixels)
                message += " (Qt's BMP reader refuses more than 16384 x 16384 pixels)";
            state.SkipWithError(message.c_str());
            return;
        }
        if (!CornerMatches(first, file)) {
            state.SkipWithError("QImage's corner differs from the one written");
            return;
        }
    }
    for (auto _ : state) {
        QImage image = ReadWithQt(file, nullptr);
        benchmark::DoNotOptimize(image.constBits());
    }
    const double peak = LoadPeakMiB("QImage " + file.path().string(),
                                    [&] { return !ReadWithQt(file, nullptr).isNull(); });
    SetFileCounters(state, file, peak);
    if (peak < 0)
        state.SkipWithError("could not measure the peak memory in a child process");
}
// The big baseline decodes every pixel into 4 bytes each (1 GiB at 16384 x 16384): one pass is
// enough to compare.
BENCHMARK_CAPTURE(QImageSparseBmp, 85x49, 85, 49)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QImageSparseBmp, 2000x2000, 2000, 2000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);
BENCHMARK_CAPTURE(QImageSparseBmp, 16384x16384, 16384, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(QImageSparseBmp, 20000x20000, 20000, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The other kinds through the libraries made for them, written once into the fixture folder. The
// corner of a 20000 × 20000 PNG should cost what 49 of its rows cost, and a 6000 × 4000 JPEG's
// what its first rows of blocks cost.
using FixtureWriter = bool (*)(const std::filesystem::path &);

void LoadFixture(benchmark::State &state, const char *name, FixtureWriter write) {
    const std::filesystem::path path = bench::FixtureFolder() / name;
    if (!write(path)) {
        state.SkipWithError("could not write the fixture");
        return;
    }
    {
        const LoadResult first = LoadBitmapFile(path);
        if (!first) {
            state.SkipWithError(first.reason().c_str());
            return;
        }
    }
    for (auto _ : state) {
        LoadResult result = LoadBitmapFile(path);
        benchmark::DoNotOptimize(result);
    }
    const double peak =
        LoadPeakMiB("velabrin " + path.string(), [&] { return LoadBitmapFile(path).ok(); });
    std::error_code error;
    state.counters["file_bytes"] =
        benchmark::Counter(static_cast<double>(std::filesystem::file_size(path, error)),
                           benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["peak_MiB"] = peak;
    if (peak >= kLoaderBudgetMiB) {
        const std::string message = "peak " + std::to_string(peak) + " MiB, over the " +
                                    std::to_string(kLoaderBudgetMiB) + " MiB budget";
        state.SkipWithError(message.c_str());
    }
}

PixelColor Screenshot2000(int x, int y) {
    return bench::ScreenshotPixel(x, y, 2000, 2000);
}
PixelColor Screenshot6000(int x, int y) {
    return bench::ScreenshotPixel(x, y, 6000, 4000);
}
PixelColor CornerOnWhite(int x, int y) {
    return x < kShownWidth && y < kShownHeight ? CornerColor(x, y) : kWhite;
}

BENCHMARK_CAPTURE(LoadFixture, png_85x49, "drawing_rgb_85x49.png",
                  [](const std::filesystem::path &path) {
                      return bench::WritePng(path, 85, 49, CornerColor);
                  })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadFixture, png_2000x2000, "screenshot_2000x2000.png",
                  [](const std::filesystem::path &path) {
                      return bench::WritePng(path, 2000, 2000, Screenshot2000);
                  })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadFixture, png_20000x20000, "corner_rgb_20000x20000.png",
                  [](const std::filesystem::path &path) {
                      return bench::WritePng(path, 20000, 20000, CornerOnWhite);
                  })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadFixture, jpeg_85x49, "drawing_85x49.jpg",
                  [](const std::filesystem::path &path) {
                      return bench::WriteJpeg(path, 85, 49, CornerColor);
                  })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadFixture, jpeg_6000x4000, "screenshot_6000x4000.jpg",
                  [](const std::filesystem::path &path) {
                      return bench::WriteJpeg(path, 6000, 4000, Screenshot6000);
                  })
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
