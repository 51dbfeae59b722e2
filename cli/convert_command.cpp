#include "convert_command.h"

#include "animation_command.h"
#include "command_support.h"

#include "character_set.h"
#include "code_reader.h"
#include "conversion_request.h"
#include "convert_arguments.h"
#include "display_catalog.h"
#include "display_description.h"
#include "display_mounting.h"
#include "display_picture.h"
#include "display_reading.h"
#include "file_failure.h"
#include "font_code_reader.h"
#include "font_loading.h"
#include "font_tables.h"
#include "input_file.h"
#include "path_kind.h"
#include "picture_decoding.h"
#include "picture_preparation.h"
#include "table_names.h"
#include "text_picture.h"
#include "velabrin_version.h"

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <optional>
#include <unordered_map>
#include <variant>

namespace velabrin {
namespace {

std::optional<std::string> FirstInput(const ConvertArguments &arguments) {
    if (arguments.inputs.empty())
        return std::nullopt;
    return arguments.inputs.front();
}

// The code text, or false with the reason.
bool ReadCodeText(const std::string &input, std::istream &in, std::string &text,
                  std::string &reason) {
    if (input != "-") {
        auto read = ReadSmallFile(std::filesystem::u8path(input), kCodeSizeLimit);
        if (auto *failure = std::get_if<FileFailure>(&read)) {
            reason =
                failure->problem == FileProblem::TooLarge ? kCodeTooLargeReason : failure->reason;
            return false;
        }
        text = std::move(std::get<std::string>(read));
        return true;
    }
    text.clear();
    char block[64 * 1024];
    errno = 0;
    while (in) {
        in.read(block, sizeof block);
        text.append(block, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kCodeSizeLimit) {
            reason = kCodeTooLargeReason;
            return false;
        }
    }
    if (in.bad()) {
        reason = "não foi possível ler a entrada padrão";
        if (errno != 0)
            reason += ": " + SystemReason(errno);
        return false;
    }
    return true;
}

// The picture as the request's conversion reads it, or nothing once the reason is reported.
std::optional<Picture> LoadInput(const ConversionRequest &request,
                                 const std::optional<std::string> &input, std::istream &in,
                                 std::ostream &err) {
    std::optional<Picture> picture;
    const auto keep = [&](ByteSource &source, PictureKind kind) {
        return DecodeCorner(source, kind, request, picture);
    };
    if (auto failure = DecodeInput(input, in, keep)) {
        Report(err, InputName(input) + ": " + WhyNoPicture(input, LoadResult(std::move(*failure))));
        return std::nullopt;
    }
    return picture;
}

// Writing the result over a file it comes from would lose the file, so that is refused
// before anything is read. Standard input counts too when it was redirected from the file.
std::optional<std::string> InputUnderOutput(const ConvertArguments &arguments) {
    if (!arguments.output || *arguments.output == "-")
        return std::nullopt;
    const std::filesystem::path output = std::filesystem::u8path(*arguments.output);
    for (const std::string &input : arguments.inputs) {
        if (input != "-" ? IsSameFile(std::filesystem::u8path(input), output)
                         : KindOfDescriptor(0) == PathKind::Regular && IsSameFile(0, output))
            return input;
    }
    return std::nullopt;
}

// The picture's bytes as the display takes them, to a preview of its glass or to the upright
// bitmap whose conversion, mounted the same way, gives these bytes again.
int WriteDecoded(const ConvertArguments &arguments, const DisplayDescription &display,
                 const std::vector<std::uint8_t> &bytes, std::ostream &out, std::ostream &err) {
    if (arguments.preview)
        return WriteResult(arguments, PreviewText(display, bytes), out, err);
    const auto glass = DisplayFromBytes(display, bytes, arguments.code.invert);
    if (!glass) {
        Report(err, InputName(arguments.inputs.front()) + ": não traz os " +
                        std::to_string(DisplayByteCount(display)) + " bytes de uma imagem de " +
                        DisplayTitle(display));
        return kExitFailure;
    }
    const DisplayPixels upright = Unmount(*glass, arguments.code.mounting);
    return WriteResult(arguments, BitmapText(EncodePictureFor(display, upright)), out, err);
}

int DecodeRaw(const ConvertArguments &arguments, const DisplayDescription &display,
              const std::string &text, std::ostream &out, std::ostream &err) {
    if (const auto problem = RawBytesProblem(text.size(), display)) {
        Report(err, InputName(arguments.inputs.front()) + ": " + *problem);
        return kExitFailure;
    }
    return WriteDecoded(arguments, display, std::vector<std::uint8_t>(text.begin(), text.end()),
                        out, err);
}

// A font's tables back to its glyphs: listed, or side by side in a bitmap.
int DecodeFont(const ConvertArguments &arguments, const std::string &text, std::ostream &out,
               std::ostream &err) {
    const ConversionRequest &request = arguments.code;
    if (!request.name.empty())
        return UsageError(err, "--name escolhe uma imagem num código que traz várias; uma fonte "
                               "se lê inteira");
    if (request.mounting.rotation != 0 || request.mounting.flipHorizontal ||
        request.mounting.flipVertical)
        return UsageError(err, "--rotate e --flip não valem para uma fonte: os glifos se "
                               "escrevem de pé");
    const FontReading reading = ReadFontCode(
        text,
        arguments.displayChosen ? std::optional<DisplayDescription>(request.display) : std::nullopt,
        request.invert);
    const std::string name = InputName(arguments.inputs.front());
    if (!reading.ok()) {
        Report(err, name + (reading.line > 0 ? ":" + std::to_string(reading.line) : "") + ": " +
                        reading.reason);
        return kExitFailure;
    }
    if (arguments.preview)
        return WriteResult(arguments, FontPreviewText(*reading.font), out, err);
    return WriteResult(arguments, BitmapText(EncodePixelsBitmap(FontSheet(*reading.font))), out,
                       err);
}

int Decode(const ConvertArguments &arguments, std::istream &in, std::ostream &out,
           std::ostream &err) {
    const std::string &input = arguments.inputs.front();
    const std::string name = InputName(input);
    std::string text, reason;
    if (!ReadCodeText(input, in, text, reason)) {
        Report(err, name + ": " + reason);
        return kExitFailure;
    }
    if (arguments.code.form != CodeForm::Raw && LooksLikeFontCode(text))
        return DecodeFont(arguments, text, out, err);
    // Raw bytes name no display; code for another than the LCD names its own in a comment.
    ConversionRequest request = arguments.code;
    if (!arguments.displayChosen && request.form != CodeForm::Raw)
        request.display = DisplayNamedInCode(text).value_or(kLph7xxxDisplay);
    if (auto problem = CheckRequest(request))
        return UsageError(err, RequestProblemText(*problem, request));
    if (request.form == CodeForm::Raw)
        return DecodeRaw(arguments, request.display, text, out, err);
    const CodeReading reading = ReadCode(
        text, !request.name.empty() ? std::optional<std::string_view>(request.name) : std::nullopt,
        request.display);
    switch (reading.problem) {
    case CodeReading::Problem::None:
        break;
    case CodeReading::Problem::Code: {
        // The reader only says that a picture or a program is no text; this command says what
        // --decode reads, in the words every front end shares.
        const std::string hint = reading.notText ? ": --decode lê " + ReadableCode() : "";
        // FILE:LINE: lets editors and build logs jump to the line.
        Report(err, name + ":" + std::to_string(reading.line) + ": " + reading.reason + hint);
        return kExitFailure;
    }
    case CodeReading::Problem::SeveralPictures:
        Report(err, name + ": " + reading.reason + "; escolha uma com --name NOME");
        return kExitFailure;
    case CodeReading::Problem::UnknownName:
        Report(err, name + ": " + reading.reason);
        return kExitFailure;
    }
    return WriteDecoded(arguments, request.display, reading.bytes, out, err);
}

// A font's tables, or with --preview its glyphs.
int WriteFont(const ConvertArguments &arguments, std::ostream &out, std::ostream &err) {
    if (!arguments.font.charactersProblem.empty()) {
        Report(err, arguments.font.charactersProblem);
        return kExitFailure;
    }
    std::string problem;
    const std::optional<GlyphFont> font =
        LoadFont(arguments.font, arguments.font.characters.value_or(DefaultCharacters()), problem);
    if (!font) {
        Report(err, problem);
        return kExitFailure;
    }
    if (arguments.preview)
        return WriteResult(arguments, FontPreviewText(*font), out, err);
    if (const std::optional<FontProblem> refused = CheckFontRequest(arguments.code, *font)) {
        // The choices on the line that go against any font are misuse; the rest is this font's.
        switch (refused->conflict) {
        case FontConflict::FormWithoutFont:
        case FontConflict::ImageOnly:
        case FontConflict::Mounted:
        case FontConflict::LabelTooLong:
            return UsageError(err, "--font: " + refused->reason);
        default:
            Report(err, "--font: " + refused->reason);
            return kExitFailure;
        }
    }
    return WriteResult(arguments, FontTablesText(arguments.code, *font), out, err);
}

int Prepare(const ConvertArguments &arguments, std::istream &in, std::ostream &out,
            std::ostream &err) {
    // The picture streams through the scaling as it is decoded: none of it is kept whole.
    PrepareOptions options;
    options.fill = arguments.fill;
    options.threshold = arguments.threshold;
    options.dithering = arguments.dithering;
    options.display = arguments.code.display;
    options.mounting = arguments.code.mounting;
    std::optional<PicturePreparation> preparation;
    const auto prepare = [&](ByteSource &source, PictureKind kind) {
        preparation.emplace(options, kind);
        return DecodePicture(source, kind, *preparation);
    };
    const std::optional<std::string> input = FirstInput(arguments);
    DisplayPixels glass;
    if (input || !arguments.font.text) {
        if (auto failure = DecodeInput(input, in, prepare)) {
            Report(err,
                   InputName(input) + ": " + WhyNoPicture(input, LoadResult(std::move(*failure))));
            return kExitFailure;
        }
        glass = preparation->result();
    } else {
        glass = BlankGlass(arguments.code);
    }
    if (arguments.font.text && !DrawArgumentText(arguments, glass, err))
        return kExitFailure;
    const std::vector<std::uint8_t> bitmap = EncodePictureFor(arguments.code.display, glass);
    if (!arguments.preview)
        return WriteResult(arguments, BitmapText(bitmap), out, err);
    // What the display shows is what converting the prepared picture sends it.
    MemoryByteSource source(bitmap.data(), bitmap.size());
    std::optional<Picture> prepared;
    if (auto failure = DecodeCorner(source, PictureKind::Bitmap, arguments.code, prepared)) {
        Report(err, "o bitmap preparado não pôde ser lido: " + failure->reason);
        return kExitFailure;
    }
    return WriteResult(
        arguments,
        PreviewText(arguments.code.display, Convert(arguments.code, std::move(*prepared)).bytes),
        out, err);
}

int ConvertPicture(const ConvertArguments &arguments, std::istream &in, std::ostream &out,
                   std::ostream &err) {
    const std::optional<std::string> input = FirstInput(arguments);
    std::optional<Picture> picture;
    // Text goes over the picture given, or over a blank glass: not over the start-up picture.
    if (input || !arguments.font.text) {
        picture = LoadInput(arguments.code, input, in, err);
        if (!picture)
            return kExitFailure;
    }
    if (arguments.font.text) {
        DisplayPixels glass =
            picture ? GlassOf(arguments.code, std::move(*picture)) : BlankGlass(arguments.code);
        if (!DrawArgumentText(arguments, glass, err))
            return kExitFailure;
        picture = PictureShowing(arguments.code, glass);
    }
    const Conversion conversion = Convert(arguments.code, std::move(*picture));
    return WriteResult(arguments,
                       arguments.preview ? PreviewText(arguments.code.display, conversion.bytes)
                                         : conversion.code,
                       out, err);
}

// Each picture's tables in turn, named after its file, behind a comment line naming the file.
// Every name is known before any picture is read, and every picture is read before anything is
// written: a firmware build gets the whole file or none of it.
int ConvertPictures(const ConvertArguments &arguments, std::istream &in, std::ostream &out,
                    std::ostream &err) {
    std::vector<std::string> names;
    std::unordered_map<std::string, std::size_t> named;
    for (std::size_t i = 0; i < arguments.inputs.size(); ++i) {
        const std::string &input = arguments.inputs[i];
        names.push_back(input == "-" ? DefaultTableName(arguments.code.language)
                                     : TableNameForFile(input));
        const auto [first, unique] = named.emplace(names.back(), i);
        // A name from a file may be fine for the tables and not for a form that uses it alone.
        if (auto problem = FormNameProblem(arguments.code.form, names.back())) {
            Report(err, InputName(input) + ": " + *problem + "; renomeie o arquivo");
            return kExitFailure;
        }
        if (arguments.code.form != CodeForm::Tables && arguments.code.form != CodeForm::Raw &&
            names.back() == kPointerTableName) {
            Report(err, InputName(input) + " daria às imagens o nome " + kPointerTableName +
                            ", que é o da tabela de todas elas; renomeie o arquivo");
            return kExitFailure;
        }
        if (!unique) {
            Report(err, InputName(arguments.inputs[first->second]) + " e " + InputName(input) +
                            " dariam o mesmo nome às tabelas, " + first->first +
                            "; renomeie um dos arquivos");
            return kExitFailure;
        }
    }
    CodeSeries series(arguments.code);
    for (std::size_t i = 0; i < arguments.inputs.size(); ++i) {
        const std::string &input = arguments.inputs[i];
        std::optional<Picture> picture = LoadInput(arguments.code, input, in, err);
        if (!picture)
            return kExitFailure;
        series.add(InputName(input), std::move(names[i]), std::move(*picture));
    }
    return WriteResult(arguments, series.text(), out, err);
}

} // namespace

int RunConvert(const std::vector<std::string> &arguments, std::istream &in, std::ostream &out,
               std::ostream &err, bool outputIsTerminal) {
    const CommandLine line = ParseConvertArguments(arguments);
    switch (line.request) {
    case CommandLine::Request::Help:
        return WriteStandardOutput(kConvertHelp, out, err);
    case CommandLine::Request::Version:
        return WriteStandardOutput(std::string(kProgram) + " " + kVelabrinVersion + "\n", out, err);
    case CommandLine::Request::DisplayList:
        return WriteStandardOutput(DisplayListText(), out, err);
    case CommandLine::Request::Run:
        break;
    }
    if (!line.problem.empty())
        return UsageError(err, line.problem);
    const ConvertArguments &parsed = line.arguments;
    // Raw bytes on a terminal would be taken for its control sequences; "-o -" asks for them
    // there all the same, and a redirection or a pipe takes them as they are.
    if ((parsed.task == Task::Convert || parsed.task == Task::Font) && !parsed.preview &&
        parsed.code.form == CodeForm::Raw && !parsed.output && outputIsTerminal)
        return UsageError(err, "--format raw: os bytes crus não vão para o terminal; use -o "
                               "ARQUIVO.bin (ou -o -), ou redirecione a saída");
    if (auto input = InputUnderOutput(parsed)) {
        Report(err, *parsed.output +
                        (parsed.inputs.size() > 1 ? ": é uma das imagens de entrada"
                                                  : ": é o próprio arquivo de entrada") +
                        "; grave o resultado em outro arquivo");
        return kExitFailure;
    }
    if (parsed.frames)
        return RunAnimation(parsed, in, out, err);
    switch (parsed.task) {
    case Task::Decode:
        return Decode(parsed, in, out, err);
    case Task::Prepare:
        return Prepare(parsed, in, out, err);
    case Task::Font:
        return WriteFont(parsed, out, err);
    case Task::Convert:
        break;
    }
    if (parsed.inputs.size() > 1)
        return ConvertPictures(parsed, in, out, err);
    return ConvertPicture(parsed, in, out, err);
}

} // namespace velabrin
