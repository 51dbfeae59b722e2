#pragma once

// What velabrin-convert's tasks share: reading an input, reporting, writing the result.

#include "byte_source.h"
#include "conversion_request.h"
#include "convert_arguments.h"
#include "display_picture.h"
#include "load_result.h"
#include "picture.h"
#include "picture_kind.h"
#include "spooled_input.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velabrin {

constexpr const char *kProgram = "velabrin-convert";

// One line on the error stream, whatever the names in it hold.
void Report(std::ostream &err, const std::string &message);

// The line that matters and where to look further; the whole help would scroll it away.
int UsageError(std::ostream &err, const std::string &problem);

// How messages name an input: nothing is the start-up picture, "-" standard input.
std::string InputName(const std::optional<std::string> &input);

// Hands the input's bytes to `decode`: the start-up picture, a file, or standard input.
std::optional<LoadFailure> DecodeInput(const std::optional<std::string> &input, std::istream &in,
                                       const InputDecoder &decode);

// The reason a picture was refused, with a hint when the file is code this program wrote.
std::string WhyNoPicture(const std::optional<std::string> &input, const LoadResult &loaded);

// Decodes the corner of the picture that a conversion for the request's display, as mounted,
// reads: anything kept short of it would read as dark.
std::optional<LoadFailure> DecodeCorner(ByteSource &source, PictureKind kind,
                                        const ConversionRequest &request,
                                        std::optional<Picture> &picture);

int WriteStandardOutput(std::string_view data, std::ostream &out, std::ostream &err);
// To -o's file, or to standard output.
int WriteResult(const ConvertArguments &arguments, std::string_view data, std::ostream &out,
                std::ostream &err);

std::string_view BitmapText(const std::vector<std::uint8_t> &bitmap);

// --text drawn over the glass as seen, in its font; false once the reason is reported.
bool DrawArgumentText(const ConvertArguments &arguments, DisplayPixels &glass, std::ostream &err);

} // namespace velabrin
