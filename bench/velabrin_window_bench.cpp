// The main window against the floors any Qt Widgets program stands on: its start-up beside a
// bare window and a one-label window, and a click on the convert button against showing the same
// text alone.

#include "form1.h"
#include "generator_state.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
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
// Start-up, timed across a process boundary: a program's start-up includes loading the toolkit,
// which an in-process timing would have paid for long before. Every timing here is manual, so the
// CPU column counts only this process's side (spawning, settling) and measures nothing.

constexpr int kStartUpRuns = 60;
constexpr int kPaintTimeoutMs = 30000;

std::filesystem::path ProbePath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path("build/bin") : self.parent_path()) /
           "velabrin-startup-probe";
}

// The probe's environment: ours, on the display server when there is one (make bench starts
// Xvfb), so that the first frame is one a server really received; offscreen otherwise. Every
// start pays for the same platform plugin.
class ProbeEnvironment {
public:
    ProbeEnvironment() {
        for (char **entry = environ; *entry; ++entry)
            if (std::string(*entry).rfind("QT_QPA_PLATFORM=", 0) != 0)
                m_entries.emplace_back(*entry);
        m_entries.emplace_back(std::string("QT_QPA_PLATFORM=") + Platform());
        for (std::string &entry : m_entries)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }
    char **get() { return m_pointers.data(); }

    static const char *Platform() {
        return qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb";
    }

private:
    std::vector<std::string> m_entries;
    std::vector<char *> m_pointers;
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

// What the probe wrote to its error stream: kept out of the table (Qt warns about a missing
// XDG_RUNTIME_DIR on every start), but told when the probe fails.
class CapturedErrors {
public:
    CapturedErrors() : m_fd(memfd_create("velabrin-startup-probe-stderr", MFD_CLOEXEC)) {}
    ~CapturedErrors() {
        if (m_fd >= 0)
            close(m_fd);
    }
    CapturedErrors(const CapturedErrors &) = delete;
    CapturedErrors &operator=(const CapturedErrors &) = delete;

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

// Seconds from spawning the probe to its byte, or nothing with the reason in `error`.
std::optional<double> TimeOneStartUp(const char *window, std::string &error) {
    static ProbeEnvironment environment;
    const std::string probe = ProbePath().string();
    int pipeEnds[2];
    CapturedErrors errors;
    if (errors.fd() < 0 || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = "could not create a pipe for the probe";
        return std::nullopt;
    }
    FileActions actions;
    // dup2 clears close-on-exec on the copies only, so the probe inherits nothing else of ours.
    posix_spawn_file_actions_adddup2(actions.get(), pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), errors.fd(), STDERR_FILENO);
    std::vector<char *> arguments = {const_cast<char *>(probe.c_str()), const_cast<char *>(window),
                                     nullptr};

    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, probe.c_str(), actions.get(), nullptr, arguments.data(),
                                    environment.get());
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        error = "could not start " + probe;
        return std::nullopt;
    }
    pollfd readable{pipeEnds[0], POLLIN, 0};
    char byte = 0;
    const bool painted =
        poll(&readable, 1, kPaintTimeoutMs) == 1 && read(pipeEnds[0], &byte, 1) == 1;
    const Clock::time_point end = Clock::now();
    close(pipeEnds[0]);

    if (!painted)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!painted) {
        error =
            std::string("the ") + window + " probe never reported its first paint" + errors.text();
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = std::string("the ") + window + " probe failed after painting" + errors.text();
        return std::nullopt;
    }
    return std::chrono::duration<double>(end - start).count();
}

// Each timing's median, in the table and in the ratios: one slow iteration, from a busy moment
// of the machine, moves the mean but not the median.
constexpr const char *kMedianCounter = "median_ms";

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The three windows are started in turn, in an order that turns round each time, so that the
// machine's drift over a run (caches, frequency, other work) falls on all three alike; timed in
// blocks, one run gave 4.1 times the floor and the next 2.5.
constexpr const char *kStartUpWindows[] = {"minimal", "text", "form1"};
constexpr std::size_t kWindowCount = std::size(kStartUpWindows);

struct StartUpMedians {
    double ms[kWindowCount] = {};
    bool measured = false;
};
StartUpMedians g_startUp;

void StartUpInTurn(benchmark::State &state) {
    std::string error;
    // Untimed: the first start after a build also fills the page cache and the font caches.
    for (const char *window : kStartUpWindows) {
        if (!TimeOneStartUp(window, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    std::vector<double> times[kWindowCount];
    std::size_t round = 0;
    for (auto _ : state) {
        double roundSeconds = 0;
        for (std::size_t step = 0; step < kWindowCount; ++step) {
            const std::size_t window = (round + step) % kWindowCount;
            const std::optional<double> seconds = TimeOneStartUp(kStartUpWindows[window], error);
            if (!seconds) {
                state.SkipWithError(error.c_str());
                return;
            }
            times[window].push_back(*seconds);
            roundSeconds += *seconds;
        }
        state.SetIterationTime(roundSeconds);
        ++round;
    }
    for (std::size_t window = 0; window < kWindowCount; ++window) {
        g_startUp.ms[window] = Median(times[window]) * 1e3;
        state.counters[std::string(kStartUpWindows[window]) + "_ms"] = g_startUp.ms[window];
    }
    g_startUp.measured = true;
    state.SetLabel(ProbeEnvironment::Platform());
}
BENCHMARK(StartUpInTurn)->UseManualTime()->Iterations(kStartUpRuns)->Unit(benchmark::kMillisecond);

// Spawn to first painted frame: the main window against the one-label window, the floor of any
// window that shows text (fontconfig's set-up alone is about 8.5 ms), and the bare window.
bool PrintStartUpRatios() {
    if (!g_startUp.measured)
        return true;
    constexpr double kGoal = 1.25;
    const double bare = g_startUp.ms[0], label = g_startUp.ms[1], form1 = g_startUp.ms[2];
    const bool met = form1 <= kGoal * label;
    std::printf("Start-up on %s, medians of %d rounds: bare window %.2f ms, one-label window "
                "%.2f ms, Form1 %.2f ms\n",
                ProbeEnvironment::Platform(), kStartUpRuns, bare, label, form1);
    std::printf("%-42s %5.2f\n", "Form1 start-up / bare window", form1 / bare);
    std::printf("%-42s %5.2f  (goal <= %.2f)%s\n", "Form1 start-up / one-label window",
                form1 / label, kGoal, met ? "" : "  MISSED");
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
    const bool startUpMet = PrintStartUpRatios();
    reporter.PrintRatio("Convert click / setPlainText alone", "ClickConvert", "SetPlainTextAlone");
    std::fflush(stdout);
    benchmark::Shutdown();
    return startUpMet ? 0 : 1;
}
