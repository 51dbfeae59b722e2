// velabrin-convert as a user runs it: whole processes, each set against a baseline started in
// turn with it (A B A B ...), so that the machine's drift weighs on both alike. Peak memory is
// the process's own, as the kernel counts it.

#include "fixture_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using namespace velabrin;
using namespace velabrin::bench;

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
                std::fprintf(stderr, "failed: %s\n", commands[i][0].c_str());
                for (std::size_t w = 1; w < commands[i].size(); ++w)
                    std::fprintf(stderr, "  %s\n", commands[i][w].c_str());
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

int g_failures = 0;

// One line of the table: the measure, its figure against the baseline's, and the goal.
void Report(const char *what, const Measured &ours, const char *baseline, const Measured &theirs,
            double ratioGoal, double memoryGoalMiB) {
    const double ratio = ours.medianMs / theirs.medianMs;
    const bool ratioMet = ratio <= ratioGoal;
    const bool memoryMet = memoryGoalMiB <= 0 || ours.peakMiB <= memoryGoalMiB;
    std::printf("%-44s %9.2f ms %7.1f MiB | %-34s %9.2f ms %7.1f MiB | %5.2fx (goal <= %.2fx)%s",
                what, ours.medianMs, ours.peakMiB, baseline, theirs.medianMs, theirs.peakMiB, ratio,
                ratioGoal, ratioMet ? "" : "  MISSED");
    if (memoryGoalMiB > 0)
        std::printf(" | peak goal <= %.0f MiB%s", memoryGoalMiB, memoryMet ? "" : "  MISSED");
    std::printf("\n");
    if (!ratioMet || !memoryMet)
        ++g_failures;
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
                          double memoryGoalMiB) {
        const auto measured = InTurn({ours, theirs}, runs);
        if (!measured) {
            ++g_failures;
            return;
        }
        Report(what, (*measured)[0], baseline, (*measured)[1], ratioGoal, memoryGoalMiB);
        std::fflush(stdout);
    };
    pair("convert 85 x 49 1-bit BMP", {convert, at("drawing_85x49.bmp")}, "cat of the same file",
         {"cat", at("drawing_85x49.bmp")}, rounds, 2.0, 0);
    pair("convert 85 x 49 1-bit PNG", {convert, at("drawing_85x49.png")}, "cat of the same file",
         {"cat", at("drawing_85x49.png")}, rounds, 2.0, 0);
    pair("convert 20000 x 20000 PNG", {convert, at("huge_20000x20000.png")}, "convert 85 x 49 PNG",
         {convert, at("drawing_85x49.png")}, rounds, 1.5, 64);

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
    std::printf("\n%s\n", g_failures == 0 ? "Every goal is met."
                                          : "Some goals are missed: see MISSED above.");
    return g_failures == 0 ? 0 : 1;
}
