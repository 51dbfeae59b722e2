#include "convert_command.h"

#include "atomic_file.h"
#include "bitmap_loader.h"
#include "generator.h"
#include "sample_picture.h"
#include "spooled_input.h"
#include "velabrin_version.h"

#include <filesystem>
#include <iostream>
#include <optional>

namespace velabrin {
namespace {

constexpr const char *kProgram = "velabrin-convert";

constexpr const char *kUsage =
    "Uso: velabrin-convert [--asm] [--decimal] [--invert] [--image-only] [--lf] [--preview]\n"
    "                        [-o ARQUIVO] [IMAGEM]\n"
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
    "  -o ARQUIVO    grava o resultado em ARQUIVO em vez da saída padrão\n"
    "  --help        mostra esta ajuda\n"
    "  --version     mostra a versão\n"
    "\n"
    "Saída: 0 sucesso, 1 imagem ou arquivo com problema, 2 uso incorreto.\n";

struct Arguments {
    Language language = Language::C;
    NumberBase base = NumberBase::Hexadecimal;
    bool invert = false;
    bool imageOnly = false;
    bool lf = false;
    bool preview = false;
    std::optional<std::string> input;
    std::optional<std::string> output;
};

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

LoadResult LoadInput(const std::optional<std::string> &input, std::istream &in) {
    if (!input)
        return DecodeBitmap(SamplePicture().data(), SamplePicture().size());
    if (*input != "-")
        return LoadBitmapFile(std::filesystem::u8path(*input));
    SpooledInput spooled;
    if (!spooled.fill(in))
        return {BitmapError::CannotRead, "não foi possível ler a entrada padrão"};
    return DecodePicture(spooled);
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

    LoadResult loaded = LoadInput(parsed.input, in);
    if (!loaded) {
        const std::string name = !parsed.input          ? "imagem de início"
                                 : *parsed.input == "-" ? "entrada padrão"
                                                        : *parsed.input;
        err << kProgram << ": " << name << ": " << loaded.reason() << "\n";
        return kExitFailure;
    }

    GeneratorState state;
    PictureSurface surface(kWhite);
    surface.SetPicture(loaded.takePicture());
    const FixedCodeOptions options(parsed.language, parsed.base, parsed.invert, parsed.imageOnly);
    StringCodeText code;
    Generator generator(state, surface, options, code);
    generator.ConvertImage();

    const std::string text = parsed.preview ? PreviewText(generator.bytes())
                             : parsed.lf    ? ToLf(code.text())
                                            : code.text();

    if (parsed.output && *parsed.output != "-") {
        std::string reason;
        if (!WriteFileAtomically(std::filesystem::u8path(*parsed.output), text, reason)) {
            err << kProgram << ": " << *parsed.output << ": " << reason << "\n";
            return kExitFailure;
        }
        return kExitSuccess;
    }
    out << text;
    out.flush();
    if (!out) {
        err << kProgram << ": não foi possível escrever na saída padrão\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace velabrin
