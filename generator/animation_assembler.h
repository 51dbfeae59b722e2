#pragma once

#include "code_options.h"
#include "conversion_request.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velabrin {

// The animation's PIC assembler, always page-safe: its pieces, which AnimationText puts together.

// "quadro" is one register.
constexpr std::size_t kMostAssemblerFrames = 256;
// MPASM reads this many characters of a label.
constexpr std::size_t kLongestAssemblerLabel = 32;

// Why `name` cannot label an animation for `display`: its longest label would be cut, or it is a
// register, a symbol or an instruction the code uses.
std::optional<std::string> AssemblerAnimationNameProblem(const std::string &name,
                                                         const DisplayDescription &display);

// Frame `frame`'s tables (1..N), NAME_frame_1 onwards, each read by "coluna".
std::string AssemblerFrameTables(const ConversionRequest &request, const std::string &name,
                                 std::size_t frame, const std::vector<std::uint8_t> &bytes);

// The dispatch NAME to `banks` tables of each of `frames` frames, and what it jumps through.
std::string AssemblerFrameDispatch(const std::string &name, std::size_t frames, std::size_t banks);

// NAME_le, and the head of the stream's table NAME_mudancas that it reads; the stream's values
// follow, one RETLW each.
std::string AssemblerStreamReader(const std::string &name);

// NAME_atraso_alto and NAME_atraso_baixo, read by "quadro".
std::string AssemblerDelayTables(const std::string &name, const std::vector<int> &delays);

} // namespace velabrin
