/*
 * Carries bytes between the names on the command line and the picture code. On the way in, a name
 * becomes a byte source and a picture kind, both handed to the caller's decoder, and a failure
 * comes back as a value for the caller to report. On the way out, the writing and drawing
 * functions report their own failures on the error stream and return an exit code or false, so a
 * caller has nothing left to print.
 */
#include "command_support.h"

#include "code_reader.h"
#include "convert_command.h"
#include "display_reading.h"
#include "file_failure.h"
#include "font_code_reader.h"
#include "font_loading.h"
#include "input_file.h"
#include "output_file.h"
#include "picture_builder.h"
#include "picture_decoding.h"
#include "sample_picture.h"
#include "terminal_text.h"

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <variant>

namespace velabrin {

// One line on the error stream, whatever the names in it hold.
void Report(std::ostream &err, const std::string &message) {
    // The line end is added after the filtering, so it is the one character that doesn't pass
    // through TerminalSafe.
    err << TerminalSafe(std::string(kProgram) + ": " + message) << "\n";
}

int UsageError(std::ostream &err, const std::string &problem) {
    Report(err, problem);
    err << "Experimente \"" << kProgram << " --help\" para ver todas as opções.\n";
    return kExitUsage;
}

std::string InputName(const std::optional<std::string> &input) {
    return !input ? "imagem de início" : *input == "-" ? "entrada padrão" : *input;
}

std::optional<LoadFailure> DecodeInput(const std::optional<std::string> &input, std::istream &in,
                                       const InputDecoder &decode) {
    if (!input) {
        MemoryByteSource source(SamplePicture().data(), SamplePicture().size());
        return decode(source, PictureKind::Bitmap);
    }
    if (*input == "-")
        return ReadStandardInput(in, decode);
    auto opened = InputFile::Open(std::filesystem::u8path(*input));
    if (auto *failure = std::get_if<FileFailure>(&opened))
        return LoadFailure{BitmapError::CannotOpen, std::move(failure->reason)};
    // The kind is sniffed from the same source the decoder then reads, so both work on the one
    // file opened above.
    FileByteSource source(std::move(std::get<InputFile>(opened)));
    return decode(source, SniffPictureKind(source));
}

std::string WhyNoPicture(const std::optional<std::string> &input, const LoadResult &loaded) {
    // Only a named file can be read a second time for a hint; standard input has already been
    // consumed by the decoding.
    if (!input || *input == "-" || loaded.error() != BitmapError::UnknownPictureKind)
        return loaded.reason();
    const auto read = ReadSmallFile(std::filesystem::u8path(*input), kCodeSizeLimit);
    if (const auto *text = std::get_if<std::string>(&read); text && LooksLikeFontCode(*text))
        return loaded.reason() + "; são as tabelas de uma fonte: para ver os glifos, use --decode "
                                 "--preview";
    // Any outcome but "not code" earns the hint, so damaged code is still recognised as code. Text
    // that names no display is tried as the LCD's.
    if (const auto *text = std::get_if<std::string>(&read);
        text && ReadCode(*text, std::nullopt, DisplayNamedInCode(*text).value_or(kLph7xxxDisplay))
                        .problem != CodeReading::Problem::Code)
        return loaded.reason() + "; é código do Velabrin: para ler a imagem dele, use --decode";
    return loaded.reason();
}

std::optional<LoadFailure> DecodeCorner(ByteSource &source, PictureKind kind,
                                        const ConversionRequest &request,
                                        std::optional<Picture> &picture) {
    PictureBuilder builder(PictureExtent::SurfaceCorner, kind,
                           ReadingCorner(request.display, request.mounting));
    if (auto failure = DecodePicture(source, kind, builder))
        return failure;
    // Assigned only after a successful decode; on failure the caller's optional is left as it was.
    picture = builder.take();
    return std::nullopt;
}

std::string StandardOutputFailure(int error) {
    std::string message = "não foi possível escrever na saída padrão";
    if (error != 0)
        message += ": " + SystemReason(error);
    return message;
}

int WriteStandardOutput(std::string_view data, std::ostream &out, std::ostream &err) {
    // Cleared first so that an older error isn't named as the cause; if it is still 0 after a
    // failure, the message goes out without a reason.
    errno = 0;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Flushed before the test, because a full disk or closed pipe may show only when the buffer is
    // emptied.
    out.flush();
    if (!out) {
        Report(err, StandardOutputFailure(errno));
        return kExitFailure;
    }
    return kExitSuccess;
}

int WriteResult(const ConvertArguments &arguments, std::string_view data, std::ostream &out,
                std::ostream &err) {
    if (!arguments.output || *arguments.output == "-")
        return WriteStandardOutput(data, out, err);
    if (auto failure = WriteOutputFile(std::filesystem::u8path(*arguments.output), data)) {
        Report(err, *arguments.output + ": " + failure->reason);
        return kExitFailure;
    }
    return kExitSuccess;
}

std::string_view BitmapText(const std::vector<std::uint8_t> &bitmap) {
    // The view borrows the vector's bytes, so the vector must outlive it and not be resized
    // meanwhile.
    return {reinterpret_cast<const char *>(bitmap.data()), bitmap.size()};
}

bool DrawArgumentText(const ConvertArguments &arguments, DisplayPixels &glass, std::ostream &err) {
    const std::u32string &text = *arguments.font.text;
    std::string problem;
    std::optional<GlyphFont> font;
    if (const std::optional<std::u32string> characters = TextCharacters(text, problem))
        font = LoadFont(arguments.font, *characters, problem);
    if (!font) {
        Report(err, problem);
        return false;
    }
    const TextPlacement &placement = arguments.font.placement;
    // Checked before drawing, so a refused placement leaves the glass untouched.
    if (auto problem = PlacementProblem(*font, placement, glass.width(), glass.height())) {
        Report(err, "--text: " + *problem);
        return false;
    }
    DrawText(glass, *font, text, placement);
    return true;
}

} // namespace velabrin
