// velabrin-convert as a user runs it: whole processes, each set against a baseline started in
// turn with it (A B A B ...), so that the machine's drift weighs on both alike. Peak memory is
// the process's own, as the kernel counts it.

#include "child_process.h"
#include "fixture_files.h"
#include "picture_series.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using namespace velabrin;
using namespace velabrin::bench;
using velabrin::testing::RunToFiles;

struct Run {
    double milliseconds = 0;
    double peakMiB = 0;
};

// Runs the command with its output thrown away; nothing when it cannot start or fails.
std::optional<Run> RunOnce(const std::vector<std::string> &command) {
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return std::nullopt;
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return Run{std::chrono::duration<double, std::milli>(end - start).count(),
               usage.ru_maxrss / 1024.0};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Measured {
    double medianMs = 0;
    double peakMiB = 0;
};

// Each command once per round, in turn; a warm-up round first fills the page cache.
std::optional<std::vector<Measured>> InTurn(const std::vector<std::vector<std::string>> &commands,
                                            int rounds) {
    std::vector<std::vector<double>> times(commands.size());
    std::vector<double> peaks(commands.size(), 0);
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const std::optional<Run> run = RunOnce(commands[i]);
            if (!run) {
                // The first words are enough to tell which of a thousand-file call it was.
                std::fprintf(stderr, "failed: %s\n", commands[i][0].c_str());
                const std::size_t shown = std::min<std::size_t>(commands[i].size(), 8);
                for (std::size_t w = 1; w < shown; ++w)
                    std::fprintf(stderr, "  %s\n", commands[i][w].c_str());
                if (shown < commands[i].size())
                    std::fprintf(stderr, "  (and %zu more)\n", commands[i].size() - shown);
                return std::nullopt;
            }
            if (round < 0)
                continue;
            times[i].push_back(run->milliseconds);
            peaks[i] = std::max(peaks[i], run->peakMiB);
        }
    }
    std::vector<Measured> measured;
    for (std::size_t i = 0; i < commands.size(); ++i)
        measured.push_back({Median(times[i]), peaks[i]});
    return measured;
}

bool OnPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string FirstLine(const std::string &text) {
    return text.substr(0, text.find('\n'));
}

// The text's non-empty lines, without their CR.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// A picture's code: six banks of 84 column bytes.
constexpr int kColumns = 84;
constexpr int kBankBytes = 6 * kColumns;

// Banks as --decimal --image-only writes them: lines of 84 numbers, each followed by a comma,
// with a "// FILE" line before each picture's when there are several, naming the pictures in
// the order given. Any other line, or a name out of place, is a fault in the text.
std::optional<std::vector<std::uint8_t>> DecimalBanks(const std::string &text,
                                                      const std::vector<std::string> &pictures,
                                                      std::string &problem) {
    std::vector<std::uint8_t> bytes;
    std::size_t named = 0;
    for (const std::string &line : Lines(text)) {
        if (line.rfind("// ", 0) == 0) {
            const std::size_t picture = bytes.size() / kBankBytes;
            if (bytes.size() % kBankBytes != 0 || named != picture || picture >= pictures.size() ||
                line.substr(3) != pictures[picture]) {
                problem = "a picture's name out of place: " + line;
                return std::nullopt;
            }
            ++named;
            continue;
        }
        std::size_t at = 0;
        for (int column = 0; column < kColumns; ++column) {
            const std::size_t comma = line.find(',', at);
            const std::string number = line.substr(at, comma - at);
            if (comma == std::string::npos || number.empty() || number.size() > 3 ||
                number.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(number) > 255) {
                problem = "not a line of 84 bytes: " + line.substr(0, 60);
                return std::nullopt;
            }
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(number)));
            at = comma + 1;
        }
        if (at != line.size()) {
            problem = "more than 84 bytes on a line: " + line.substr(0, 60);
            return std::nullopt;
        }
    }
    if (named != 0 && named != pictures.size()) {
        problem = std::to_string(named) + " pictures named";
        return std::nullopt;
    }
    return bytes;
}

// The Pillow script's lines: a bank's 84 bytes in hexadecimal each.
std::optional<std::vector<std::uint8_t>> HexadecimalBanks(const std::string &text,
                                                          std::string &problem) {
    std::vector<std::uint8_t> bytes;
    for (const std::string &line : Lines(text)) {
        // A frame's delay, after its banks.
        if (line.rfind("# ", 0) == 0)
            continue;
        if (line.size() != 2 * kColumns ||
            line.find_first_not_of("0123456789abcdef") != std::string::npos) {
            problem = "not a line of 84 bytes: " + line.substr(0, 60);
            return std::nullopt;
        }
        for (int column = 0; column < kColumns; ++column)
            bytes.push_back(
                static_cast<std::uint8_t>(std::stoi(line.substr(2 * column, 2), nullptr, 16)));
    }
    return bytes;
}

// The python3 on PATH when it has Pillow, else Debian's, where python3-pil installs it: a
// version manager's python3 may come first on PATH without it. Nothing, with the reason, when
// neither has it.
std::optional<std::string> PythonWithPillow(std::string &reason) {
    bool anyPython = false;
    for (const char *python : {"python3", "/usr/bin/python3"}) {
        const int status = RunToFiles({python, "-c", "import PIL.Image"});
        if (status == 0)
            return std::string(python);
        anyPython = anyPython || status >= 0;
    }
    reason = anyPython ? "Pillow (python3-pil) is not installed" : "python3 is not installed";
    return std::nullopt;
}

int g_failures = 0;

// One line of the table: the measure, its figure against the baseline's, and the goal.
void Report(const char *what, const Measured &ours, const char *baseline, const Measured &theirs,
            double ratioGoal, double memoryGoalMiB, double timeGoalMs) {
    const double ratio = ours.medianMs / theirs.medianMs;
    const bool ratioMet = ratio <= ratioGoal;
    const bool memoryMet = memoryGoalMiB <= 0 || ours.peakMiB <= memoryGoalMiB;
    const bool timeMet = timeGoalMs <= 0 || ours.medianMs <= timeGoalMs;
    std::printf("%-44s %9.2f ms %7.1f MiB | %-34s %9.2f ms %7.1f MiB | %5.2fx (goal <= %.2fx)%s",
                what, ours.medianMs, ours.peakMiB, baseline, theirs.medianMs, theirs.peakMiB, ratio,
                ratioGoal, ratioMet ? "" : "  MISSED");
    if (memoryGoalMiB > 0)
        std::printf(" | peak goal <= %.0f MiB%s", memoryGoalMiB, memoryMet ? "" : "  MISSED");
    if (timeGoalMs > 0)
        std::printf(" | time goal <= %.0f ms%s", timeGoalMs, timeMet ? "" : "  MISSED");
    std::printf("\n");
    if (!ratioMet || !memoryMet || !timeMet)
        ++g_failures;
}

constexpr int kPictureCount = 1000;

// Debian's fonts-dejavu-core, which the tests install.
constexpr const char *kTrueTypeFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Whether the two texts hold the same banks for every picture; says where they part when not.
// Apart from the timing, so that the texts are freed before it: a spawned process's peak counts
// this one's pages.
bool SameBanks(const std::string &what, const std::vector<std::string> &pictures,
               const fs::path &ours, const fs::path &theirs) {
    std::string ourProblem, theirProblem;
    const auto ourBytes = DecimalBanks(ReadAll(ours), pictures, ourProblem);
    const auto theirBytes = HexadecimalBanks(ReadAll(theirs), theirProblem);
    const std::size_t expected = pictures.size() * kBankBytes;
    if (!ourBytes || !theirBytes || ourBytes->size() != expected ||
        theirBytes->size() != expected) {
        std::fprintf(stderr,
                     "%s: velabrin-convert gave %zu bytes%s%s, the script %zu%s%s; %zu expected\n",
                     what.c_str(), ourBytes ? ourBytes->size() : 0, ourProblem.empty() ? "" : ", ",
                     ourProblem.c_str(), theirBytes ? theirBytes->size() : 0,
                     theirProblem.empty() ? "" : ", ", theirProblem.c_str(), expected);
        return false;
    }
    const auto differ = std::mismatch(ourBytes->begin(), ourBytes->end(), theirBytes->begin());
    if (differ.first == ourBytes->end())
        return true;
    const std::size_t at = static_cast<std::size_t>(differ.first - ourBytes->begin());
    std::fprintf(stderr, "%s: %s, bank %zu, column %zu: velabrin-convert %d, Pillow %d\n",
                 what.c_str(), pictures[at / kBankBytes].c_str(), at % kBankBytes / kColumns + 1,
                 at % kColumns, *differ.first, *differ.second);
    return false;
}

// The forms a conversion can be written in besides the tables, as the command line names them.
constexpr const char *kForms[] = {"stdint", "arduino", "micropython", "xbm", "gfx", "raw"};

// Raw bytes, one picture's after the other, against the script's banks.
bool SameRawBytes(const std::string &what, const fs::path &ours, const fs::path &theirs) {
    std::string problem;
    const std::string raw = ReadAll(ours);
    const auto theirBytes = HexadecimalBanks(ReadAll(theirs), problem);
    if (theirBytes &&
        std::equal(raw.begin(), raw.end(), theirBytes->begin(), theirBytes->end(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        return true;
    std::fprintf(stderr, "%s: the raw bytes (%zu) are not the script's (%zu)%s%s\n", what.c_str(),
                 raw.size(), theirBytes ? theirBytes->size() : 0, problem.empty() ? "" : ": ",
                 problem.c_str());
    return false;
}

// Many drawings turned into banks at once, as a firmware writer would script it with Pillow:
// one velabrin-convert call for all of them against one Python process. The two must first
// agree on every byte of every picture, or the times would not be of the same work; then each
// form does the same calls, its bytes checked through the raw form's.
bool ManyPictures(const std::string &convert, const fs::path &folder, int rounds) {
    const std::string what = std::to_string(kPictureCount) + " 85 x 49 BMPs in one call";
    std::string reason;
    const std::optional<std::string> python = PythonWithPillow(reason);
    if (!python) {
        std::printf("%-44s (%s: no baseline)\n", what.c_str(), reason.c_str());
        return true;
    }
    const std::vector<std::string> pictures = WritePictureSeries(folder, kPictureCount);
    if (pictures.empty()) {
        std::fprintf(stderr, "could not write the pictures in %s\n", folder.c_str());
        return false;
    }
    const std::string banks = (folder / "banks.txt").string();
    const std::string printed = (folder / "pillow.txt").string();
    const std::string errors = (folder / "errors.txt").string();
    std::vector<std::string> ours = {convert, "--decimal", "--image-only"};
    // Standard output, as the script prints: -o would add the flush to disk that makes its file
    // replacement safe, which the script does not do.
    ours.insert(ours.end(), pictures.begin(), pictures.end());
    std::vector<std::string> theirs = {*python, VELABRIN_PILLOW_BANKS};
    theirs.insert(theirs.end(), pictures.begin(), pictures.end());

    const int status = RunToFiles(ours, banks, errors);
    if (status == 2) {
        // A usage error: the call takes one picture at a time. The script's own time still says
        // what the goal asks for.
        std::printf("%-44s (refused: %s)", what.c_str(), FirstLine(ReadAll(errors)).c_str());
        if (const auto alone = InTurn({theirs}, rounds))
            std::printf(" | Pillow script, one process %9.2f ms", (*alone)[0].medianMs);
        std::printf("  MISSED\n");
        return false;
    }
    if (status != 0) {
        std::fprintf(stderr, "failed (exit %d): velabrin-convert on the %d pictures: %s\n", status,
                     kPictureCount, FirstLine(ReadAll(errors)).c_str());
        return false;
    }
    if (RunToFiles(theirs, printed, errors) != 0) {
        std::fprintf(stderr, "failed: %s: %s\n", VELABRIN_PILLOW_BANKS,
                     FirstLine(ReadAll(errors)).c_str());
        return false;
    }
    if (!SameBanks(what, pictures, banks, printed))
        return false;
    const auto measured = InTurn({ours, theirs}, rounds);
    if (!measured)
        return false;
    Report(what.c_str(), (*measured)[0], "Pillow script, one process", (*measured)[1], 0.1, 0, 0);

    const std::string raw = (folder / "raw.bin").string();
    std::vector<std::string> rawCall = {convert, "--format", "raw"};
    rawCall.insert(rawCall.end(), pictures.begin(), pictures.end());
    if (RunToFiles(rawCall, raw, errors) != 0 || !SameRawBytes(what, raw, printed))
        return false;
    for (const char *form : kForms) {
        std::vector<std::string> call = {convert, "--format", form};
        call.insert(call.end(), pictures.begin(), pictures.end());
        const auto inForm = InTurn({call, theirs}, rounds);
        if (!inForm)
            return false;
        Report((std::to_string(kPictureCount) + " BMPs, --format " + form).c_str(), (*inForm)[0],
               "Pillow script, one process", (*inForm)[1], 0.1, 0, 0);
    }
    std::fflush(stdout);
    return true;
}

// An animated GIF's frames to code, against a Pillow script doing the same frame by frame; the
// two must first agree on every byte of every frame. Then a GIF ten times as long, whose memory
// must stay bounded: the frames are turned into text as they come, never kept.
bool Animation(const std::string &convert, const fs::path &folder, int rounds) {
    const auto moving = [](int x, int y, int frame) { return DrawingPixel((x + frame) % 84, y); };
    const fs::path shortGif = folder / "animation_100x84x48.gif";
    const fs::path longGif = folder / "animation_1000x84x48.gif";
    if (!WriteAnimatedGif(shortGif, 84, 48, 100, moving) ||
        !WriteAnimatedGif(longGif, 84, 48, 1000, moving)) {
        std::fprintf(stderr, "could not write the animations in %s\n", folder.c_str());
        return false;
    }
    std::string reason;
    const std::optional<std::string> python = PythonWithPillow(reason);
    const std::vector<std::string> ours = {convert, "--frames", "--format", "stdint",
                                           shortGif.string()};
    const std::vector<std::string> ten = {convert, "--frames", "--format", "stdint",
                                          longGif.string()};
    if (!python) {
        std::printf("%-44s (%s: no baseline)\n", "100-frame GIF to stdint", reason.c_str());
    } else {
        const std::vector<std::string> theirs = {*python, VELABRIN_PILLOW_FRAMES,
                                                 shortGif.string()};
        const std::string raw = (folder / "animation.bin").string();
        const std::string printed = (folder / "animation_pillow.txt").string();
        const std::string errors = (folder / "errors.txt").string();
        if (RunToFiles({convert, "--frames", "--format", "raw", shortGif.string()}, raw, errors) !=
            0) {
            std::fprintf(stderr, "failed: velabrin-convert --frames: %s\n",
                         FirstLine(ReadAll(errors)).c_str());
            return false;
        }
        if (RunToFiles(theirs, printed, errors) != 0) {
            std::fprintf(stderr, "failed: %s: %s\n", VELABRIN_PILLOW_FRAMES,
                         FirstLine(ReadAll(errors)).c_str());
            return false;
        }
        if (!SameRawBytes("100-frame GIF", raw, printed))
            return false;
        const auto measured = InTurn({ours, theirs}, rounds);
        if (!measured)
            return false;
        Report("100-frame 84 x 48 GIF to stdint", (*measured)[0], "Pillow script, one process",
               (*measured)[1], 0.1, 0, 0);
    }
    const auto measured = InTurn({ten, ours}, std::max(1, rounds / 10));
    if (!measured)
        return false;
    // Ten times the frames cost about ten times the time; the memory is the text's and the
    // program's, far below what the thousand pictures would take.
    Report("1000-frame 84 x 48 GIF to stdint", (*measured)[0], "100-frame GIF", (*measured)[1], 12,
           16, 0);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const std::string convert =
        ((error ? fs::path("build/bin") : self.parent_path()) / "velabrin-convert").string();
    const fs::path folder = FixtureFolder();
    const auto at = [&](const char *name) { return (folder / name).string(); };

    std::printf("Writing the fixtures in %s (once)...\n", folder.c_str());
    std::fflush(stdout);
    const bool ready =
        WriteOneBitBmp(at("drawing_85x49.bmp"), 85, 49, DrawingPixel) &&
        WriteOneBitBmp(at("drawing_128x64.bmp"), 128, 64, DrawingPixel) &&
        WritePng(at("drawing_85x49.png"), 85, 49, DrawingPixel, PngKind::OneBit) &&
        // 400 MB of grey pixels, mostly white, the drawing in the corner: about 400 KB.
        WritePng(
            at("huge_20000x20000.png"), 20000, 20000,
            [](int x, int y) { return x < 85 && y < 49 ? DrawingPixel(x, y) : kWhite; },
            PngKind::Grey) &&
        WritePng(at("screenshot_4032x3024.png"), 4032, 3024,
                 [](int x, int y) { return ScreenshotPixel(x, y, 4032, 3024); }) &&
        WriteJpeg(at("screenshot_4032x3024.jpg"), 4032, 3024,
                  [](int x, int y) { return ScreenshotPixel(x, y, 4032, 3024); });
    if (!ready) {
        std::fprintf(stderr, "could not write the fixtures in %s\n", folder.c_str());
        return 1;
    }
    const std::string out = (fs::temp_directory_path() / "velabrin_bench_prepared.bmp").string();

    // A spawned child shares this process's pages until it starts its program, and the kernel
    // counts them in its peak: no peak below is less than what `true` shows.
    const auto floor = InTurn({{"true"}}, 5);
    std::printf("\nMedians of %d runs of each, started in turn; peak is the largest resident set "
                "(%.1f MiB at least, what any process started from this one shows).\n"
                "%-44s %12s %11s | %-34s %12s %11s |\n",
                rounds, floor ? (*floor)[0].peakMiB : 0.0, "velabrin-convert", "time", "peak",
                "baseline", "time", "peak");
    const auto pair = [&](const char *what, std::vector<std::string> ours, const char *baseline,
                          std::vector<std::string> theirs, int runs, double ratioGoal,
                          double memoryGoalMiB, double timeGoalMs = 0) {
        const auto measured = InTurn({ours, theirs}, runs);
        if (!measured) {
            ++g_failures;
            return;
        }
        Report(what, (*measured)[0], baseline, (*measured)[1], ratioGoal, memoryGoalMiB,
               timeGoalMs);
        std::fflush(stdout);
    };
    pair("convert 85 x 49 1-bit BMP", {convert, at("drawing_85x49.bmp")}, "cat of the same file",
         {"cat", at("drawing_85x49.bmp")}, rounds, 2.0, 0);
    pair("convert 85 x 49 1-bit PNG", {convert, at("drawing_85x49.png")}, "cat of the same file",
         {"cat", at("drawing_85x49.png")}, rounds, 2.0, 0);
    pair("convert 20000 x 20000 PNG", {convert, at("huge_20000x20000.png")}, "convert 85 x 49 PNG",
         {convert, at("drawing_85x49.png")}, rounds, 1.5, 64);
    // Every form writes from the same bytes the tables are made of: none may cost more than the
    // tables' text of the same picture.
    for (const char *form : kForms)
        pair((std::string("--format ") + form + " 85 x 49 1-bit BMP").c_str(),
             {convert, "--format", form, at("drawing_85x49.bmp")}, "C tables of the same file",
             {convert, at("drawing_85x49.bmp")}, rounds, 1.1, 0);
    // A 128 × 64 OLED has 2.4 times the LCD's pixels: its conversion may cost a little more than
    // the LCD's, never in proportion.
    for (const char *form : {"c", "arduino"})
        pair((std::string("--display ssd1306-128x64 --format ") + form + " 128 x 64 BMP").c_str(),
             {convert, "--display", "ssd1306-128x64", "--format", form, at("drawing_128x64.bmp")},
             "the LCD's 85 x 49 BMP, same form",
             {convert, "--format", form, at("drawing_85x49.bmp")}, rounds, 1.2, 0);
    // A firmware build may write its font on every run, as it writes its pictures: the program's
    // small font, every glyph of the default set, and a TrueType font's through FreeType, as
    // whole processes.
    pair("--font: our small font, 124 glyphs, C tables", {convert, "--font"},
         "convert 85 x 49 1-bit BMP", {convert, at("drawing_85x49.bmp")}, rounds, 3.0, 0, 20);
    if (fs::exists(kTrueTypeFont))
        pair("--font DejaVu Sans Mono --size 8, 124 glyphs", {convert, "--font", kTrueTypeFont},
             "convert 85 x 49 1-bit BMP", {convert, at("drawing_85x49.bmp")}, rounds, 10.0, 0, 20);

    // Area averaging and Floyd–Steinberg in ImageMagick: the same work the preparation does.
    const int prepareRounds = std::max(1, rounds / 10);
    for (const char *name : {"screenshot_4032x3024.png", "screenshot_4032x3024.jpg"}) {
        const std::string what = std::string("--prepare ") + name;
        if (!OnPath("convert")) {
            std::printf("%-44s (ImageMagick's convert is not installed: no baseline)\n",
                        what.c_str());
            continue;
        }
        pair(what.c_str(), {convert, "--prepare", at(name), "-o", out},
             "ImageMagick -resize, Floyd-Steinberg",
             {"convert", at(name), "-resize", "84x48", "-dither", "FloydSteinberg", "-monochrome",
              "BMP3:" + out},
             prepareRounds, 1.0, 160);
    }
    fs::remove(out, error);

    std::string pictures = (fs::temp_directory_path() / "velabrin_bench_pictures_XXXXXX").string();
    if (!mkdtemp(pictures.data())) {
        std::fprintf(stderr, "could not make a folder in %s\n", fs::temp_directory_path().c_str());
        ++g_failures;
    } else {
        if (!ManyPictures(convert, pictures, std::max(1, rounds / 10)))
            ++g_failures;
        if (!Animation(convert, pictures, std::max(1, rounds / 10)))
            ++g_failures;
        fs::remove_all(pictures, error);
    }
    std::fflush(stdout);
    std::printf("\n%s\n", g_failures == 0 ? "Every goal is met."
                                          : "Some goals are missed: see MISSED above.");
    return g_failures == 0 ? 0 : 1;
}
