/*
 * Decides whether a traced run of an animation showed the expected frames for the expected times.
 * Preview text is parsed into frames, a pin trace is replayed into an LCD model whose glass is
 * taken at each mark, and the two lists are compared index by index, the expected one wrapping
 * round. Glass text ends each row with LF on both sides, so whole frames compare as strings. The
 * wrapping takes a modulo by the number of frames, so a list needs at least one; the parser
 * refuses text without any.
 */
#include "frame_capture.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace velabrin {
namespace {

// The milliseconds a heading ends with, ": 100 ms".
std::optional<int> HeadingDelay(std::string_view heading) {
    static constexpr std::string_view kUnit = " ms";
    const std::size_t colon = heading.rfind(": ");
    // The length test must come before the unsigned subtractions below: in "quadro 1: ms" the
    // colon and the unit share one space, 12 characters where 13 are needed, and the digit count
    // would wrap.
    if (heading.rfind("quadro ", 0) != 0 || colon == std::string_view::npos ||
        heading.size() < colon + 2 + kUnit.size() ||
        heading.substr(heading.size() - kUnit.size()) != kUnit)
        return std::nullopt;
    const std::string_view digits =
        heading.substr(colon + 2, heading.size() - kUnit.size() - colon - 2);
    int delay = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), delay);
    // from_chars takes a minus sign and stops at the first stray character, so "-5" and "10x" are
    // caught here; no digits, or a number too large for int, come back as an error.
    if (error != std::errc() || end != digits.data() + digits.size() || delay < 0)
        return std::nullopt;
    return delay;
}

bool IsGlassLine(const std::string &line) {
    return line.size() == static_cast<std::size_t>(Pcd8544::kWidth) &&
           line.find_first_not_of("#.") == std::string::npos;
}

std::string Milliseconds(std::uint64_t cycles, std::uint64_t cyclesPerMs) {
    std::ostringstream text;
    text.precision(1);
    text << std::fixed << static_cast<double>(cycles) / static_cast<double>(cyclesPerMs);
    return text.str();
}

} // namespace

std::optional<std::string> ReadFramePreviews(const std::string &text,
                                             std::vector<FramePreview> &frames) {
    frames.clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const auto delay = HeadingDelay(line);
        if (!delay)
            return "linha " + std::to_string(number) +
                   ": esperava o cabeçalho de um quadro (\"quadro 1 de 10: 100 ms\")";
        FramePreview frame{line, *delay, {}};
        for (int row = 0; row < Pcd8544::kHeight; ++row) {
            ++number;
            if (!std::getline(lines, line) || !IsGlassLine(line))
                return "linha " + std::to_string(number) + ": esperava a linha " +
                       std::to_string(row + 1) + " de 48 do quadro, 84 de # e .";
            frame.glass += line + '\n';
        }
        frames.push_back(std::move(frame));
    }
    if (frames.empty())
        return std::string("a prévia não tem quadros");
    return std::nullopt;
}

std::optional<std::string> ReadFramePreviewFile(const std::string &path,
                                                std::vector<FramePreview> &frames) {
    // Binary mode keeps any CR, so a file with CRLF line ends is refused at its first heading,
    // which then no longer ends in " ms".
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "não consegui abrir " + path;
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    if (auto problem = ReadFramePreviews(text, frames))
        return path + ": " + *problem;
    return std::nullopt;
}

std::uint64_t AnimationCycleLimit(const std::vector<FramePreview> &frames,
                                  std::uint64_t cyclesPerMs) {
    constexpr std::uint64_t kDrawingMs = 100;
    std::uint64_t ms = 0;
    // Ten frames of 100 ms at 1000 cycles per ms: 12 marks of 200 ms make 2400 ms, doubled to
    // 4,800,000 cycles.
    for (std::size_t k = 0; k < MarksToPlay(frames.size()); ++k)
        ms += static_cast<std::uint64_t>(frames[k % frames.size()].delayMs) + kDrawingMs;
    return 2 * ms * cyclesPerMs;
}

std::vector<CapturedFrame> CaptureFrames(const std::vector<PinChange> &changes,
                                         const std::vector<FrameMark> &marks, Pcd8544 &lcd) {
    std::vector<CapturedFrame> captured;
    std::size_t next = 0;
    std::uint64_t previousMark = 0;
    for (const FrameMark &mark : marks) {
        for (; next < mark.changes && next < changes.size(); ++next)
            lcd.apply(changes[next].pins, changes[next].cycle);
        const std::uint64_t lastChange = next == 0 ? 0 : changes[next - 1].cycle;
        // When a frame leaves the pins unchanged, counting from the last change would add the
        // previous wait: with a change at cycle 5000 and marks at 105000 and 205000, the second
        // wait is 100000, not 200000.
        const std::uint64_t from = std::max(lastChange, previousMark);
        // The min keeps the unsigned subtraction from wrapping: a change later than its mark gives
        // a wait of 0.
        captured.push_back(
            CapturedFrame{mark.cycle, mark.cycle - std::min(from, mark.cycle), lcd.preview()});
        previousMark = mark.cycle;
    }
    // Changes after the last mark still go in, so the caller's lcd ends in the state of the whole
    // trace, problems included.
    for (; next < changes.size(); ++next)
        lcd.apply(changes[next].pins, changes[next].cycle);
    return captured;
}

bool WaitMatches(std::uint64_t waitCycles, int delayMs, std::uint64_t cyclesPerMs) {
    const std::uint64_t expected = static_cast<std::uint64_t>(delayMs) * cyclesPerMs;
    // 100 ms at 1000 cycles per ms gives 2000 + 1000, so 97000 to 103000 cycles pass.
    const std::uint64_t tolerance = expected / 50 + cyclesPerMs;
    const std::uint64_t miss =
        waitCycles > expected ? waitCycles - expected : expected - waitCycles;
    return miss <= tolerance;
}

AnimationCheck CheckAnimation(const std::vector<FramePreview> &frames,
                              const std::vector<CapturedFrame> &captured,
                              std::uint64_t cyclesPerMs) {
    AnimationCheck check;
    if (frames.empty())
        return check;
    const std::size_t wanted = MarksToPlay(frames.size());
    if (captured.size() < wanted)
        check.errors.push_back("o firmware marcou o fim de " + std::to_string(captured.size()) +
                               " quadros, e a prova pede " + std::to_string(wanted) +
                               " (todos, o primeiro e o segundo de novo)");
    for (std::size_t k = 0; k < std::min(wanted, captured.size()); ++k) {
        const FramePreview &frame = frames[k % frames.size()];
        const CapturedFrame &shown = captured[k];
        const std::string which = "marca " + std::to_string(k + 1) + " (" + frame.heading + ")";
        if (WaitMatches(shown.waitCycles, frame.delayMs, cyclesPerMs)) {
            check.shown += frame.heading + '\n';
        } else {
            const std::string measured = Milliseconds(shown.waitCycles, cyclesPerMs);
            check.shown += frame.heading + ", esperou " + measured + " ms\n";
            check.errors.push_back(which + ": o quadro ficou " + measured + " ms, e não " +
                                   std::to_string(frame.delayMs) + " ms");
        }
        check.shown += shown.glass;
        if (shown.glass != frame.glass)
            check.errors.push_back(which + ": o LCD não mostra esse quadro");
    }
    return check;
}

} // namespace velabrin
