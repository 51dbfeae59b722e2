// The main window against the floors any Qt Widgets program stands on: the program's start-up, as
// a user sees it, beside a one-label window's, and a click on the convert button against showing
// the same text alone.

#include "first_drawing.h"
#include "form1.h"
#include "generator_state.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

namespace {

using namespace velabrin;
using Clock = std::chrono::steady_clock;

// -----------------------------------------------------------------------------------------------
// Start-up as a user sees it: the real program and a one-label program of its own, each spawned
// as a fresh process, timed from the spawn to the moment the X server has their first drawing,
// which this process learns as a client of the server's of its own. The floor pays what any Qt
// Widgets window that shows words pays (the toolkit, the platform plugin, fontconfig) and none of
// the program's libraries. Every timing here is manual, so the CPU column counts only this
// process's side (spawning, watching) and measures nothing.

constexpr int kStartUpRounds = 100;
constexpr auto kDrawingTimeout = std::chrono::seconds(30);

std::filesystem::path BesideThisProgram(const char *name) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path("build/bin") : self.parent_path()) / name;
}

// Ours, with the programs on the X server whatever platform a user chose for Qt.
class ProgramEnvironment {
public:
    ProgramEnvironment() {
        for (char **entry = environ; *entry; ++entry)
            if (std::string(*entry).rfind("QT_QPA_PLATFORM=", 0) != 0)
                m_entries.emplace_back(*entry);
        m_entries.emplace_back("QT_QPA_PLATFORM=xcb");
        for (std::string &entry : m_entries)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }
    char **get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char *> m_pointers;
};

// An empty folder of its own for the programs to start in: the main window lists the folder it
// starts in, and what lies in the folder make bench runs from is no part of the start-up.
class StartFolder {
public:
    StartFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velabrin-window-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~StartFolder() {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    StartFolder(const StartFolder &) = delete;
    StartFolder &operator=(const StartFolder &) = delete;
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&m_actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions &) = delete;
    FileActions &operator=(const FileActions &) = delete;
    posix_spawn_file_actions_t *get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

// What a program wrote: kept out of the table (Qt warns about a missing XDG_RUNTIME_DIR on every
// start), but told when the program fails.
class CapturedOutput {
public:
    CapturedOutput() : m_fd(memfd_create("velabrin-window-bench-output", MFD_CLOEXEC)) {}
    ~CapturedOutput() {
        if (m_fd >= 0)
            close(m_fd);
    }
    CapturedOutput(const CapturedOutput &) = delete;
    CapturedOutput &operator=(const CapturedOutput &) = delete;

    int fd() const { return m_fd; }
    std::string text() const {
        std::string text;
        char buffer[512];
        ssize_t count = 0;
        while (m_fd >= 0 &&
               (count = pread(m_fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
            text.append(buffer, static_cast<std::size_t>(count));
        return text.empty() ? std::string() : ":\n" + text;
    }

private:
    int m_fd;
};

struct StartedProgram {
    const char *title;
    std::vector<std::string> arguments;
};

// Seconds from spawning the program to the server's first drawing in its window, or nothing with
// the reason in `error`. The program is ended at once: its exit is no part of its start-up, and
// the next timed start must not share the machine with it.
std::optional<double> TimeOneStartUp(FirstDrawingWatch &watch, const StartedProgram &program,
                                     const std::string &folder, std::string &error) {
    static ProgramEnvironment environment;
    CapturedOutput output;
    if (output.fd() < 0) {
        error = "could not create a file for the program's output";
        return std::nullopt;
    }
    FileActions actions;
    // dup2 clears close-on-exec on the copies only, so the program inherits nothing else of ours.
    posix_spawn_file_actions_adddup2(actions.get(), output.fd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), output.fd(), STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());
    std::vector<char *> arguments;
    for (const std::string &argument : program.arguments)
        arguments.push_back(const_cast<char *>(argument.c_str()));
    arguments.push_back(nullptr);

    watch.watchNewWindows();
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, arguments[0], actions.get(), nullptr, arguments.data(),
                    environment.get()) != 0) {
        error = "could not start " + program.arguments[0];
        return std::nullopt;
    }
    int status = 0;
    bool ended = false;
    const auto stillRunning = [&] {
        ended = ended || waitpid(pid, &status, WNOHANG) == pid;
        return !ended;
    };
    const std::optional<Clock::time_point> drawn =
        watch.waitForFirstDrawing(start + kDrawingTimeout, stillRunning, error);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (!drawn) {
        error = std::string(program.title) + ": " + error + output.text();
        return std::nullopt;
    }
    if (!watch.waitUntilWindowsGone(Clock::now() + kDrawingTimeout)) {
        error = std::string(program.title) + ": its windows outlived it on the X server";
        return std::nullopt;
    }
    return std::chrono::duration<double>(*drawn - start).count();
}

// Each timing's median, in the table and in the ratios: one slow iteration, from a busy moment
// of the machine, moves the mean but not the median.
constexpr const char *kMedianCounter = "median_ms";

// The value below which `share` of the values lie, between neighbours where it falls between.
double Quantile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double place = share * static_cast<double>(values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(place);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (place - static_cast<double>(below)) * (values[above] - values[below]);
}

double Median(std::vector<double> values) {
    return Quantile(std::move(values), 0.5);
}

struct StartUpSpread {
    double median = 0;
    double lowerQuartile = 0;
    double upperQuartile = 0;
};

StartUpSpread SpreadOf(const std::vector<double> &seconds) {
    return {Median(seconds) * 1e3, Quantile(seconds, 0.25) * 1e3, Quantile(seconds, 0.75) * 1e3};
}

struct StartUpFigures {
    StartUpSpread program;
    StartUpSpread floor;
    bool measured = false;
};
StartUpFigures g_startUp;

// The program and the floor are started in turn, one, the other, one, the other, so that the
// machine's drift over a run (caches, frequency, other work) falls on both alike; timed in
// blocks, one run gave 4.1 times the floor and the next 2.5.
void StartUpInTurn(benchmark::State &state) {
    std::string error;
    std::unique_ptr<FirstDrawingWatch> watch = FirstDrawingWatch::Connect(error);
    const StartFolder folder;
    if (watch && folder.path().empty())
        error = "could not create a folder to start the programs in";
    if (!watch || folder.path().empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const StartedProgram programs[] = {
        {"velabrin", {BesideThisProgram("velabrin").string()}},
        {"the one-label window",
         {BesideThisProgram("velabrin-one-label-window").string(),
          std::to_string(Form1::kClientWidth), std::to_string(Form1::kClientHeight),
          Form1::kWarning}},
    };
    // Untimed: the first start after a build also fills the page cache and the font caches.
    for (const StartedProgram &program : programs) {
        if (!TimeOneStartUp(*watch, program, folder.path(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    std::vector<double> times[std::size(programs)];
    for (auto _ : state) {
        double roundSeconds = 0;
        for (std::size_t i = 0; i < std::size(programs); ++i) {
            const std::optional<double> seconds =
                TimeOneStartUp(*watch, programs[i], folder.path(), error);
            if (!seconds) {
                state.SkipWithError(error.c_str());
                return;
            }
            times[i].push_back(*seconds);
            roundSeconds += *seconds;
        }
        state.SetIterationTime(roundSeconds);
    }
    g_startUp = {SpreadOf(times[0]), SpreadOf(times[1]), true};
    state.counters["velabrin_ms"] = g_startUp.program.median;
    state.counters["one_label_ms"] = g_startUp.floor.median;
}
BENCHMARK(StartUpInTurn)
    ->UseManualTime()
    ->Iterations(kStartUpRounds)
    ->Unit(benchmark::kMillisecond);

bool PrintStartUpRatio() {
    if (!g_startUp.measured)
        return true;
    constexpr double kGoal = 1.25;
    const StartUpSpread &program = g_startUp.program;
    const StartUpSpread &floor = g_startUp.floor;
    const bool met = program.median <= kGoal * floor.median;
    std::printf("Start-up to the X server's first drawing, %d starts each in turn, medians "
                "(quartiles):\n",
                kStartUpRounds);
    std::printf("  velabrin              %6.1f ms (%.1f-%.1f)\n", program.median,
                program.lowerQuartile, program.upperQuartile);
    std::printf("  one-label window      %6.1f ms (%.1f-%.1f)\n", floor.median, floor.lowerQuartile,
                floor.upperQuartile);
    std::printf("%-42s %5.2f  (goal <= %.2f)%s\n", "velabrin start-up / one-label window",
                program.median / floor.median, kGoal, met ? "" : "  MISSED");
    return met;
}

// -----------------------------------------------------------------------------------------------
// The convert click, in this process's own application.

// Lets the shown windows paint, and the boxes lay out what the last timed call left them, so
// that no iteration pays for the one before.
void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The window the program shows, with the convert button and the code box looked up as a user's
// script would: by name.
class ShownForm1 {
public:
    ShownForm1() : m_window(StateForWindows()) {
        // A warning would open a modal box and stop the run; it is collected instead.
        m_window.setMessageSink([this](const QString &text) { m_warnings.push_back(text); });
        m_window.show();
        Settle();
        m_convert = m_window.findChild<QPushButton *>(QStringLiteral("Command4"));
        m_code = m_window.findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    }

    Form1 &window() { return m_window; }
    QPushButton *convert() const { return m_convert; }
    QPlainTextEdit *code() const { return m_code; }
    const std::vector<QString> &warnings() const { return m_warnings; }

private:
    // As in the program, the generator's state lives as long as the process.
    static GeneratorState &StateForWindows() {
        static GeneratorState state;
        return state;
    }

    Form1 m_window;
    std::vector<QString> m_warnings;
    QPushButton *m_convert = nullptr;
    QPlainTextEdit *m_code = nullptr;
};

// The generator's state carries over from one conversion to the next, so the text of the first
// click may differ from the rest; every timed click, and the floor, shows the settled text.
constexpr int kSettlingClicks = 2;

bool ClickUntilSettled(ShownForm1 &form, std::string &error) {
    if (!form.convert() || !form.code()) {
        error = "Form1 has no Command4 button or no Text2 box";
        return false;
    }
    for (int i = 0; i < kSettlingClicks; ++i) {
        form.convert()->click();
        Settle();
    }
    if (!form.warnings().empty()) {
        error = "Form1 warned: " + form.warnings().front().toStdString();
        return false;
    }
    if (form.code()->document()->isEmpty() ||
        form.code()->toPlainText().startsWith(QString::fromUtf8(Form1::kWarning))) {
        error = "the click left no code in Text2";
        return false;
    }
    return true;
}

void SetTextCounters(benchmark::State &state, const QPlainTextEdit &box) {
    state.counters["chars"] = static_cast<double>(box.document()->characterCount());
    state.counters["lines"] = static_cast<double>(box.document()->blockCount());
}

void ClickConvert(benchmark::State &state) {
    ShownForm1 form;
    std::string error;
    if (!ClickUntilSettled(form, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const QString settled = form.code()->document()->toRawText();
    std::vector<double> times;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        form.convert()->click();
        const Clock::time_point end = Clock::now();
        times.push_back(std::chrono::duration<double>(end - start).count());
        state.SetIterationTime(times.back());
        Settle();
    }
    state.counters[kMedianCounter] = Median(times) * 1e3;
    if (form.code()->document()->toRawText() != settled) {
        state.SkipWithError("the clicks did not all show the same text");
        return;
    }
    SetTextCounters(state, *form.code());
}
BENCHMARK(ClickConvert)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same text set into a box like Text2 alone: what showing the code costs without the
// generator or the rest of the window. Size, font, frame, scroll bars and wrapping are Text2's,
// since each of them changes how the text is laid out.
void SetPlainTextAlone(benchmark::State &state) {
    QString text;
    QWidget window;
    window.resize(Form1::kClientWidth, Form1::kClientHeight);
    auto *box = new QPlainTextEdit(&window);
    {
        ShownForm1 form;
        std::string error;
        if (!ClickUntilSettled(form, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const QPlainTextEdit *code = form.code();
        // codeText() writes each line break as CR LF, which setPlainText reads back as one.
        text = form.window().codeText();
        box->setGeometry(QRect(QPoint(0, 0), code->size()));
        box->setFont(code->font());
        box->setFrameStyle(code->frameStyle());
        box->setVerticalScrollBarPolicy(code->verticalScrollBarPolicy());
        box->setHorizontalScrollBarPolicy(code->horizontalScrollBarPolicy());
        box->setLineWrapMode(code->lineWrapMode());
        box->setWordWrapMode(code->wordWrapMode());
        box->setPlainText(text);
        if (box->document()->toRawText() != code->document()->toRawText()) {
            state.SkipWithError("the box does not hold the text Form1 shows");
            return;
        }
    }
    window.show();
    Settle();
    std::vector<double> times;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        box->setPlainText(text);
        const Clock::time_point end = Clock::now();
        times.push_back(std::chrono::duration<double>(end - start).count());
        state.SetIterationTime(times.back());
        Settle();
    }
    state.counters[kMedianCounter] = Median(times) * 1e3;
    SetTextCounters(state, *box);
}
BENCHMARK(SetPlainTextAlone)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The console table as usual, then each of Form1's timings over its floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            Timing &timing = m_timings[run.run_name.function_name];
            timing.seconds += run.real_accumulated_time;
            timing.iterations += static_cast<double>(run.iterations);
            if (const auto median = run.counters.find(kMedianCounter);
                median != run.counters.end()) {
                timing.medianSum += median->second.value;
                ++timing.medianRuns;
            }
        }
    }

    void PrintRatio(const char *what, const char *measured, const char *floor) const {
        const auto found = m_timings.find(measured);
        const auto base = m_timings.find(floor);
        if (found == m_timings.end() || base == m_timings.end())
            return;
        const Timing &top = found->second;
        const Timing &bottom = base->second;
        const double topMean = top.seconds / top.iterations * 1e3;
        const double bottomMean = bottom.seconds / bottom.iterations * 1e3;
        std::printf("%-42s %5.2f  (means %.3f ms / %.3f ms", what, topMean / bottomMean, topMean,
                    bottomMean);
        if (top.medianRuns > 0 && bottom.medianRuns > 0) {
            const double topMedian = top.medianSum / top.medianRuns;
            const double bottomMedian = bottom.medianSum / bottom.medianRuns;
            std::printf("; medians %.3f ms / %.3f ms = %.2f", topMedian, bottomMedian,
                        topMedian / bottomMedian);
        }
        std::printf("; aim: at most %.1f)\n", kAim);
    }

private:
    static constexpr double kAim = 1.3;
    struct Timing {
        double seconds = 0;
        double iterations = 0;
        double medianSum = 0;
        int medianRuns = 0;
    };
    std::map<std::string, Timing> m_timings;
};

} // namespace

int main(int argc, char **argv) {
    // Without a display the windows still show, into memory; a platform the user chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Colour only on a terminal: make's log of a run should read as plain text.
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const bool startUpMet = PrintStartUpRatio();
    reporter.PrintRatio("Convert click / setPlainText alone", "ClickConvert", "SetPlainTextAlone");
    std::fflush(stdout);
    benchmark::Shutdown();
    return startUpMet ? 0 : 1;
}
