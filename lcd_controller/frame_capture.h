#pragma once

#include "pcd8544.h"
#include "pin_trace.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velabrin {

// One frame of velabrin-convert --frames --preview: its heading line ("quadro 3 de 10: 100 ms",
// without the LF), the delay the heading ends with, and the 48 lines of its glass.
struct FramePreview {
    std::string heading;
    int delayMs = 0;
    std::string glass;
};

// Reads --frames --preview's text for the LCD; a Portuguese reason when it is not that.
[[nodiscard]] std::optional<std::string> ReadFramePreviews(const std::string &text,
                                                           std::vector<FramePreview> &frames);
// The same from a file; the reason names the file.
[[nodiscard]] std::optional<std::string> ReadFramePreviewFile(const std::string &path,
                                                              std::vector<FramePreview> &frames);

// The marks a run must reach: every frame, the first again (the loop back) and the second again
// (with a stream of changes, the step that follows the first frame's bytes).
constexpr std::size_t MarksToPlay(std::size_t frames) {
    return frames + 2;
}

// A run that has not reached its marks by then has lost its way: twice the delays of the
// frames MarksToPlay plays, plus a tenth of a second for drawing each (the PIC and the AVR draw
// a frame in about 60 ms).
[[nodiscard]] std::uint64_t AnimationCycleLimit(const std::vector<FramePreview> &frames,
                                                std::uint64_t cyclesPerMs);

// What the LCD showed at a mark.
struct CapturedFrame {
    std::uint64_t cycle = 0;
    // The cycles from the LCD's last change (or the mark before, when that came later) to the
    // mark: the frame's wait, once it was drawn.
    std::uint64_t waitCycles = 0;
    std::string glass; // as Pcd8544::preview() gives it
};

// Feeds `lcd` every change, taking the glass at each mark on the way.
[[nodiscard]] std::vector<CapturedFrame> CaptureFrames(const std::vector<PinChange> &changes,
                                                       const std::vector<FrameMark> &marks,
                                                       Pcd8544 &lcd);

// A frame's wait may miss its delay by 2 % of it and 1 ms more: the calls, the mark and the
// loop's end around the delay loop take microseconds, and a loop of 1 ms steps adds its own
// overhead to each.
[[nodiscard]] bool WaitMatches(std::uint64_t waitCycles, int delayMs, std::uint64_t cyclesPerMs);

struct AnimationCheck {
    // What the marks showed, in --preview's form: mark k as frame k modulo the frames, with
    // that frame's heading when its wait matched the delay, and with the wait measured when not.
    std::string shown;
    std::vector<std::string> errors; // one line each, in Portuguese
};

// Mark k must show frame k modulo the frames and have waited its delay, for MarksToPlay marks.
[[nodiscard]] AnimationCheck CheckAnimation(const std::vector<FramePreview> &frames,
                                            const std::vector<CapturedFrame> &captured,
                                            std::uint64_t cyclesPerMs);

} // namespace velabrin
