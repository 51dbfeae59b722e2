#include "convert_command.h"

#include "atomic_file.h"
#include "bitmap_loader.h"
#include "code_reader.h"
#include "display_picture.h"
#include "generator.h"
#include "picture_preparation.h"
#include "sample_picture.h"
#include "spooled_input.h"
#include "velabrin_version.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

namespace velabrin {
namespace {

constexpr const char *kProgram = "velabrin-convert";

constexpr const char *kUsage =
    "Uso: velabrin-convert [--asm] [--decimal] [--invert] [--image-only] [--lf] [--preview]\n"
    "                        [-o ARQUIVO] [IMAGEM]\n"
    "     velabrin-convert --decode [--invert] [--preview] -o IMAGEM.bmp CÓDIGO\n"
    "     velabrin-convert --prepare [--fill] [--threshold N] [--preview] -o IMAGEM.bmp IMAGEM\n"
    "\n"
    "Converte uma imagem preto e branco no código de um LCD gráfico 84 × 48 (LPH7XXX):\n"
    "seis bancos de 84 bytes, em C ou em Assembler PIC, como o botão \"Converter Imagem\".\n"
    "\n"
    "  IMAGEM        arquivo da imagem (bitmap BMP, PNG, GIF, JPEG ou ícone); sem IMAGEM,\n"
    "                a imagem de início do programa;\n"
    "                \"-\" lê a imagem da entrada padrão\n"
    "  --asm         código em Assembler (tabelas RETLW); sem esta opção, código em C\n"
    "  --decimal     números em decimal; sem esta opção, em hexadecimal\n"
    "  --invert      inverte a imagem (um bit 1 passa a ser um pixel claro)\n"
    "  --image-only  somente o código da imagem, sem declarações nem instruções de tabela\n"
    "  --lf          termina as linhas com LF em vez de CR LF\n"
    "  --preview     mostra o que o LCD exibirá (# aceso, . apagado) em vez do código\n"
    "                ou da imagem\n"
    "  -o ARQUIVO    grava o resultado em ARQUIVO em vez da saída padrão (\"-o -\":\n"
    "                na saída padrão, também para o bitmap de --decode e --prepare)\n"
    "  --decode      lê o CÓDIGO que o Velabrin gerou (C ou Assembler, qualquer formato)\n"
    "                e grava a imagem que o gera, um bitmap 84 × 49; com --invert, lê o\n"
    "                código de uma conversão invertida; \"-\" lê o código da entrada\n"
    "                padrão\n"
    "  --prepare     ajusta uma IMAGEM qualquer ao LCD: reduz ou amplia para caber em\n"
    "                84 × 48, centralizada no branco, e a passa a preto e branco por\n"
    "                difusão de erro; grava um bitmap 84 × 49 pronto para converter\n"
    "  --fill        com --prepare, cobre o LCD inteiro e corta o que sobra\n"
    "  --threshold N com --prepare, limiar simples em vez da difusão de erro: fica\n"
    "                preto o pixel de luminância abaixo de N (0 a 255)\n"
    "  --help        mostra esta ajuda\n"
    "  --version     mostra a versão\n"
    "\n"
    "Saída: 0 sucesso, 1 imagem ou arquivo com problema, 2 uso incorreto.\n";

enum class Task { Convert, Decode, Prepare };

struct Arguments {
    Task task = Task::Convert;
    Language language = Language::C;
    NumberBase base = NumberBase::Hexadecimal;
    bool invert = false;
    bool imageOnly = false;
    bool lf = false;
    bool preview = false;
    bool fill = false;
    std::optional<int> threshold;
    std::optional<std::string> input;
    std::optional<std::string> output;
};

// Generated code is a few kilobytes; a file far larger is something else, and is not read
// into memory whole.
constexpr std::uintmax_t kCodeSizeLimit = 1024 * 1024;

int UsageError(std::ostream &err, const std::string &problem) {
    err << kProgram << ": " << problem << "\n" << kUsage;
    return kExitUsage;
}

std::string ToLf(const std::string &text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        result += text[i];
    }
    return result;
}

std::string InputName(const std::optional<std::string> &input) {
    return !input ? "imagem de início" : *input == "-" ? "entrada padrão" : *input;
}

LoadResult LoadInput(const std::optional<std::string> &input, std::istream &in,
                     PictureExtent extent) {
    if (!input)
        return DecodeBitmap(SamplePicture().data(), SamplePicture().size(), extent);
    if (*input != "-")
        return LoadBitmapFile(std::filesystem::u8path(*input), extent);
    SpooledInput spooled;
    if (!spooled.fill(in))
        return {BitmapError::CannotRead, "não foi possível ler a entrada padrão"};
    return DecodePicture(spooled, extent);
}

// The code text, or false with the reason.
bool ReadCodeText(const std::string &input, std::istream &in, std::string &text,
                  std::string &reason) {
    std::istream *stream = &in;
    std::ifstream file;
    if (input != "-") {
        const std::filesystem::path path = std::filesystem::u8path(input);
        if (auto failure = CheckOrdinaryFile(path)) {
            reason = failure->reason;
            return false;
        }
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size > kCodeSizeLimit) {
            reason = "o arquivo é grande demais para ser código de um LCD 84 × 48";
            return false;
        }
        file.open(path, std::ios::binary);
        if (!file) {
            reason = "não foi possível abrir o arquivo";
            return false;
        }
        stream = &file;
    }
    text.clear();
    char block[64 * 1024];
    while (*stream) {
        stream->read(block, sizeof block);
        text.append(block, static_cast<std::size_t>(stream->gcount()));
        if (text.size() > kCodeSizeLimit) {
            reason = "o texto é grande demais para ser código de um LCD 84 × 48";
            return false;
        }
    }
    if (stream->bad()) {
        reason = input == "-" ? "não foi possível ler a entrada padrão"
                              : "não foi possível ler o arquivo";
        return false;
    }
    return true;
}

struct Conversion {
    std::string code;
    std::vector<std::uint8_t> bytes;
};

Conversion Convert(Picture picture, const Arguments &arguments) {
    GeneratorState state;
    PictureSurface surface(kWhite);
    surface.SetPicture(std::move(picture));
    const FixedCodeOptions options(arguments.language, arguments.base, arguments.invert,
                                   arguments.imageOnly);
    StringCodeText code;
    Generator generator(state, surface, options, code);
    generator.ConvertImage();
    return {code.text(), generator.bytes()};
}

int WriteResult(const Arguments &arguments, std::string_view data, std::ostream &out,
                std::ostream &err) {
    if (arguments.output && *arguments.output != "-") {
        std::string reason;
        if (!WriteFileAtomically(std::filesystem::u8path(*arguments.output), data, reason)) {
            err << kProgram << ": " << *arguments.output << ": " << reason << "\n";
            return kExitFailure;
        }
        return kExitSuccess;
    }
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.flush();
    if (!out) {
        err << kProgram << ": não foi possível escrever na saída padrão\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

std::string_view BitmapText(const std::vector<std::uint8_t> &bitmap) {
    return {reinterpret_cast<const char *>(bitmap.data()), bitmap.size()};
}

int Decode(const Arguments &arguments, std::istream &in, std::ostream &out, std::ostream &err) {
    const std::string name = InputName(arguments.input);
    std::string text, reason;
    if (!ReadCodeText(*arguments.input, in, text, reason)) {
        err << kProgram << ": " << name << ": " << reason << "\n";
        return kExitFailure;
    }
    const CodeReading reading = ReadCode(text);
    if (!reading.ok()) {
        // FILE:LINE: lets editors and build logs jump to the line.
        err << kProgram << ": " << name << ":" << reading.line << ": " << reading.reason << "\n";
        return kExitFailure;
    }
    if (arguments.preview)
        return WriteResult(arguments, PreviewText(reading.bytes), out, err);
    const auto pixels = DisplayFromBytes(reading.bytes, arguments.invert);
    return WriteResult(arguments, BitmapText(EncodeDisplayBitmap(*pixels)), out, err);
}

int Prepare(const Arguments &arguments, std::istream &in, std::ostream &out, std::ostream &err) {
    LoadResult loaded = LoadInput(arguments.input, in, PictureExtent::Whole);
    if (!loaded) {
        err << kProgram << ": " << InputName(arguments.input) << ": " << loaded.reason() << "\n";
        return kExitFailure;
    }
    const PrepareOptions options{arguments.fill, arguments.threshold};
    const std::vector<std::uint8_t> bitmap =
        EncodeDisplayBitmap(PreparePicture(loaded.picture(), options));
    if (!arguments.preview)
        return WriteResult(arguments, BitmapText(bitmap), out, err);
    // What the display shows is what converting the prepared picture sends it.
    LoadResult prepared = DecodeBitmap(bitmap.data(), bitmap.size());
    return WriteResult(arguments, PreviewText(Convert(prepared.takePicture(), arguments).bytes),
                       out, err);
}

std::optional<int> ParseThreshold(const std::string &text) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value > 255)
        return std::nullopt;
    return value;
}

} // namespace

std::string PreviewText(const std::vector<std::uint8_t> &bytes) {
    std::string text;
    for (int row = 0; row < kBankCount * kBankRows; ++row) {
        const int bank = row / kBankRows;
        const int bit = row % kBankRows; // bit 0 is the bank's top row
        for (int column = 0; column < kBankColumns; ++column) {
            const std::size_t at = static_cast<std::size_t>(bank * kBankColumns + column);
            const bool on = at < bytes.size() && ((bytes[at] >> bit) & 1);
            text += on ? '#' : '.';
        }
        text += '\n';
    }
    return text;
}

int RunConvert(const std::vector<std::string> &arguments, std::istream &in, std::ostream &out,
               std::ostream &err) {
    Arguments parsed;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (parsed.input)
                return UsageError(err, "só uma imagem por vez: \"" + argument + "\" sobra");
            parsed.input = argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            out << kUsage;
            out.flush();
            return out ? kExitSuccess : kExitFailure;
        } else if (argument == "--version") {
            out << kProgram << " " << kVelabrinVersion << "\n";
            out.flush();
            return out ? kExitSuccess : kExitFailure;
        } else if (argument == "--asm") {
            parsed.language = Language::Assembler;
        } else if (argument == "--decimal") {
            parsed.base = NumberBase::Decimal;
        } else if (argument == "--invert") {
            parsed.invert = true;
        } else if (argument == "--image-only") {
            parsed.imageOnly = true;
        } else if (argument == "--lf") {
            parsed.lf = true;
        } else if (argument == "--preview") {
            parsed.preview = true;
        } else if (argument == "--decode" || argument == "--prepare") {
            const Task task = argument == "--decode" ? Task::Decode : Task::Prepare;
            if (parsed.task != Task::Convert && parsed.task != task)
                return UsageError(err, "--decode e --prepare não vão juntos");
            parsed.task = task;
        } else if (argument == "--fill") {
            parsed.fill = true;
        } else if (argument == "--threshold" || argument.rfind("--threshold=", 0) == 0) {
            std::string value;
            if (argument == "--threshold") {
                if (i + 1 == arguments.size())
                    return UsageError(err, "falta o número depois de --threshold");
                value = arguments[++i];
            } else {
                value = argument.substr(std::string("--threshold=").size());
            }
            parsed.threshold = ParseThreshold(value);
            if (!parsed.threshold)
                return UsageError(err,
                                  "--threshold pede um número de 0 a 255, e não \"" + value + "\"");
        } else if (argument == "-o") {
            if (i + 1 == arguments.size())
                return UsageError(err, "falta o nome do arquivo depois de -o");
            parsed.output = arguments[++i];
        } else if (argument.rfind("-o", 0) == 0 && argument.rfind("--", 0) != 0) {
            parsed.output = argument.substr(2);
        } else {
            return UsageError(err, "opção desconhecida: " + argument);
        }
    }

    if ((parsed.fill || parsed.threshold) && parsed.task != Task::Prepare)
        return UsageError(err, "--fill e --threshold só valem com --prepare");
    if (parsed.task != Task::Convert) {
        const char *task = parsed.task == Task::Decode ? "--decode" : "--prepare";
        if (!parsed.input)
            return UsageError(err, std::string(task) + ": falta o arquivo de " +
                                       (parsed.task == Task::Decode ? "código" : "imagem"));
        // A bitmap is no text for a terminal: it goes to standard output only when asked.
        if (!parsed.output && !parsed.preview)
            return UsageError(err, std::string(task) +
                                       ": falta -o IMAGEM.bmp (ou -o - para a saída padrão)");
        return parsed.task == Task::Decode ? Decode(parsed, in, out, err)
                                           : Prepare(parsed, in, out, err);
    }

    LoadResult loaded = LoadInput(parsed.input, in, PictureExtent::SurfaceCorner);
    if (!loaded) {
        err << kProgram << ": " << InputName(parsed.input) << ": " << loaded.reason() << "\n";
        return kExitFailure;
    }
    const Conversion conversion = Convert(loaded.takePicture(), parsed);
    const std::string text = parsed.preview ? PreviewText(conversion.bytes)
                             : parsed.lf    ? ToLf(conversion.code)
                                            : conversion.code;
    return WriteResult(parsed, text, out, err);
}

} // namespace velabrin
