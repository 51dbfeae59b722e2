#pragma once

#include "conversion_request.h"
#include "display_description.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velabrin {

// An animation's frames as code a firmware plays: every frame's bytes for the display (as
// Convert gives them) and how long it stays, in milliseconds.
//
// The forms, NAME being the request's name or kAnimationName:
// - stdint: `#define NAME_QUADROS N` (NAME in capitals), `const uint8_t NAME[N][BYTES]` (BYTES the
// display's byte
//   count, 504 on the LCD) and `const uint16_t NAME_atrasos[N]` (uint32_t when a delay passes
//   65535 ms); arduino the same in flash (PROGMEM); tables in C the program's own style with a
//   frame index: six `char const NAME1[N][84]` … `NAME6[N][84]`, one per bank, and the delays.
// - micropython: `NAME = [bytearray((…)), …]` (a bytearray a frame, for framebuf) and
//   `NAME_atrasos = (…)`.
// - asm (always page-safe: an animation's tables span the program memory's pages): per frame k
//   (1..N) six page-safe tables NAME_k_1 … NAME_k_6 read by "coluna", and the frame dispatch
//   NAME: called with the frame (0..N-1) in "quadro", the bank (0..5) in "banco" and the column
//   in "coluna", it returns that byte in W, and PCLATH set to NAME's own page, whatever page the
//   tables lie in; it uses two more registers, "salto_alto" and "salto_baixo", which the
//   firmware declares with the others. `NAME_QUADROS EQU .N`; the delays in two tables indexed
//   by "quadro", NAME_atraso_alto and NAME_atraso_baixo (ms, high and low byte).
// - raw: the frames' bytes one after the other; no delays.
//
// With `delta`, the frames are one stream of changes (DeltaStream's layout) instead of a table
// per frame: `const uint8_t NAME_mudancas[]` in the C forms (and arduino in flash),
// `NAME_mudancas = bytes((…))` in MicroPython, raw the stream itself, and in assembler one table
// NAME_mudancas read a byte at a time by NAME_le with a 16-bit position in "posicao_alta" and
// "posicao_baixa" (page-safe, PCLATH left at NAME_le's page). The delays are as without it.
//
// Every text's comment says the frames' count, size, layout, how to play them and the delays'
// unit. Lines end with CR LF unless the request asks for LF.
constexpr const char *kAnimationName = "animacao";

// Why the request cannot write an animation (a Portuguese phrase naming the choice), or nothing.
// An X bitmap and Adafruit GFX's drawBitmap are one picture each, and values alone
// (--image-only) name no frames; with delta, a display whose lines or line bytes pass 255 has no
// one-byte place for a run (see DeltaStream).
[[nodiscard]] std::optional<std::string> AnimationProblem(const ConversionRequest &request,
                                                          bool delta);
// The same once the frames are known: in assembler, "quadro" reaches 256 frames, and a delay is
// two bytes (65535 ms at most).
[[nodiscard]] std::optional<std::string> AnimationProblem(const ConversionRequest &request,
                                                          bool delta, std::size_t frames,
                                                          int longestDelayMs);

// Built a frame at a time, keeping only the text and, with delta, the first and the previous
// frame's bytes: a thousand frames cost their text, not their pictures.
class AnimationText {
public:
    // A request AnimationProblem accepts.
    AnimationText(ConversionRequest request, bool delta);

    // Room for this many frames in all, when the caller knows them before they come: a long
    // animation's text then grows without being copied again and again.
    void reserve(std::size_t frames);

    // One frame: its bytes for the display, exactly DisplayByteCount of them, and its delay.
    void add(const std::vector<std::uint8_t> &displayBytes, int delayMs);

    // AnimationProblem for the frames added so far.
    [[nodiscard]] std::optional<std::string> problem() const;

    // The whole code (raw: the bytes), once every frame is added; at least one frame, and no
    // problem().
    std::string text() const;

private:
    ConversionRequest m_request;
    bool m_delta;
    std::size_t m_frames = 0;
    std::vector<int> m_delays;
    std::string m_text;                   // every frame's values, or the stream's, so far
    std::vector<std::string> m_banks;     // the tables in C: each bank's frames so far
    std::size_t m_streamBytes = 0;        // delta: the stream's length so far
    std::vector<std::uint8_t> m_first;    // delta: where the loop returns to
    std::vector<std::uint8_t> m_previous; // delta: what the next frame changes
};

// The changes stream, the same in every form:
//   the first frame's bytes whole (the display's byte count), then one step for each following
//   frame and a last step from the last frame back to the first, so that a firmware that has
//   drawn the first frame plays step after step and, after the last, starts again at the step
//   that follows the first frame's bytes.
//   A step is runs, then the byte 0xFF. A run is three bytes, LINE, COLUMN and COUNT (1..255),
//   then COUNT bytes: the display's bytes from position COLUMN of line LINE on, within that line.
//   A line is a bank of the display's column bytes (0..5 on the LCD, columns 0..83), or for a
//   display of row bytes a row (its bytes from the left). Runs come in the display's byte order;
//   unchanged bytes between two changes of one line are sent inside the run when there are at
//   most 3 of them, since a new run would cost 3.
// A frame equal to the one before is a step of the 0xFF alone.
void AppendDeltaStep(std::vector<std::uint8_t> &stream, const DisplayDescription &display,
                     const std::vector<std::uint8_t> &from, const std::vector<std::uint8_t> &to);

// Applies one step from `position` onto `bytes` (the display's), leaving `position` after its
// 0xFF; false when the stream is not a well-formed step for this display there.
[[nodiscard]] bool ApplyDeltaStep(const std::vector<std::uint8_t> &stream, std::size_t &position,
                                  const DisplayDescription &display,
                                  std::vector<std::uint8_t> &bytes);

// What --preview prints before each frame's glass: "quadro 3 de 10: 100 ms", LF ended.
std::string FramePreviewHeading(std::size_t frame, std::size_t frames, int delayMs);

} // namespace velabrin
