#include "convert_arguments.h"

#include "table_names.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string_view>

namespace velabrin {

const char *const kConvertHelp =
    "Uso: velabrin-convert [--asm [--page-safe]] [--decimal] [--invert] [--image-only]\n"
    "                        [--lf] [--name NOME] [-o ARQUIVO] [IMAGEM]\n"
    "     velabrin-convert [opções do código] [-o ARQUIVO] IMAGEM IMAGEM...\n"
    "     velabrin-convert --preview [--invert] [-o ARQUIVO] [IMAGEM]\n"
    "     velabrin-convert --decode [--invert] [--preview] [--name NOME] -o IMAGEM.bmp CÓDIGO\n"
    "     velabrin-convert --prepare [--fill] [--threshold N] [--preview] -o IMAGEM.bmp IMAGEM\n"
    "\n"
    "Converte uma imagem preto e branco no código de um LCD gráfico 84 × 48 (LPH7XXX):\n"
    "seis bancos de 84 bytes, em C ou em Assembler PIC, como o botão \"Converter Imagem\".\n"
    "\n"
    "  IMAGEM        arquivo da imagem (bitmap BMP, PNG, GIF, JPEG ou ícone); sem IMAGEM,\n"
    "                a imagem de início do programa;\n"
    "                \"-\" lê a imagem da entrada padrão; com várias, um só texto traz os\n"
    "                seis bancos de cada uma, com o nome do arquivo num comentário antes,\n"
    "                e as tabelas levam o nome do arquivo (foto.bmp: foto1 a foto6 em C,\n"
    "                foto_1 a foto_6 em Assembler)\n"
    "  --asm         código em Assembler (tabelas RETLW); sem esta opção, código em C\n"
    "  --decimal     números em decimal; sem esta opção, em hexadecimal\n"
    "  --invert      inverte a imagem (um bit 1 passa a ser um pixel claro)\n"
    "  --image-only  somente o código da imagem, sem declarações nem instruções de tabela\n"
    "  --lf          termina as linhas com LF em vez de CR LF\n"
    "  --name NOME   as tabelas se chamam NOME1 a NOME6 em C e NOME_1 a NOME_6 em\n"
    "                Assembler, em vez de grafico e desenho: letras sem acento,\n"
    "                algarismos e _, até 24, sem começar com algarismo; com --decode,\n"
    "                a imagem a ler de um código que traz várias\n"
    "  --page-safe   com --asm, tabelas que funcionam em qualquer endereço (veja abaixo)\n"
    "  --preview     mostra o que o LCD exibirá (# aceso, . apagado) em vez do código\n"
    "                ou da imagem\n"
    "  -o ARQUIVO    grava o resultado em ARQUIVO em vez da saída padrão (\"-o -\":\n"
    "                na saída padrão, também para o bitmap de --decode e --prepare);\n"
    "                um link simbólico grava no arquivo para onde aponta; um pipe\n"
    "                ou um dispositivo recebe o resultado sem ser substituído\n"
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
    "  --            o que vem depois é nome de arquivo, mesmo que comece com \"-\"\n"
    "  --help        mostra esta ajuda\n"
    "  --version     mostra a versão\n"
    "\n"
    "Tabelas em Assembler: ADDWF PCL,F soma a coluna só ao byte baixo do contador de\n"
    "programa; o alto vem de PCLATH. Por isso uma tabela comum não pode cruzar um limite\n"
    "de 256 palavras (cada uma tem 87) e quem a chama acerta PCLATH antes do CALL. Com\n"
    "--page-safe, cada tabela calcula PCLATH do seu próprio endereço, com o vai-um do\n"
    "byte baixo, e volta o valor certo onde quer que fique (92 palavras; PCLATH fica\n"
    "com a página da tabela).\n"
    "\n"
    "Uma opção que não vale para o que foi pedido (--asm com --decode, --invert com\n"
    "--prepare, -o repetido) é erro de uso: nenhuma é ignorada em silêncio.\n"
    "\n"
    "Saída: 0 sucesso, 1 imagem ou arquivo com problema, 2 uso incorreto.\n";

namespace {

// CLI11 reports in English and names the options as they are declared; its message forms are
// fixed by the library version, and the command-line tests pin every one we translate.
std::string Translate(const CLI::ParseError &error) {
    const std::string text = error.what();
    const auto between = [&text](std::string_view word) {
        const auto at = text.find(word);
        return std::make_pair(text.substr(0, at), text.substr(at + word.size()));
    };
    if (dynamic_cast<const CLI::ExcludesError *>(&error)) {
        const auto [option, other] = between(" excludes ");
        return option + " e " + other + " não vão juntos";
    }
    if (dynamic_cast<const CLI::RequiresError *>(&error)) {
        const auto [option, other] = between(" requires ");
        return option + " só vale com " + other;
    }
    if (text.find(" was given a disallowed flag override") != std::string::npos)
        return "--" + text.substr(0, text.find(' ')) + " não leva valor";
    if (text.rfind("-o:", 0) == 0)
        return "falta o nome do arquivo depois de -o";
    if (text.rfind("--name:", 0) == 0)
        return "falta o nome depois de --name";
    if (text.rfind("--threshold:", 0) == 0)
        return "falta o número depois de --threshold";
    return text;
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

// The first of --help and --version wins over everything else on the line, as in most tools,
// so that a user who asks for help gets it even beside a mistake.
std::optional<CommandLine::Request> AskedForInformation(const std::vector<std::string> &arguments) {
    for (const std::string &argument : arguments) {
        if (argument == "--")
            break;
        if (argument == "--help")
            return CommandLine::Request::Help;
        if (argument == "--version")
            return CommandLine::Request::Version;
    }
    return std::nullopt;
}

} // namespace

CommandLine ParseConvertArguments(const std::vector<std::string> &arguments) {
    CommandLine line;
    if (auto request = AskedForInformation(arguments)) {
        line.request = *request;
        return line;
    }
    ConvertArguments &parsed = line.arguments;

    CLI::App app;
    app.set_help_flag();
    // Unknown options are ours to name, in Portuguese.
    app.allow_extras();

    bool assembler = false, decimal = false, decode = false, prepare = false;
    std::vector<std::string> outputs, thresholds, names, inputs;
    const auto flag = [&app](const char *name, bool &value) {
        return app.add_flag(name, value)->disable_flag_override();
    };
    CLI::Option *asmFlag = flag("--asm", assembler);
    CLI::Option *decimalFlag = flag("--decimal", decimal);
    CLI::Option *invertFlag = flag("--invert", parsed.invert);
    CLI::Option *imageOnlyFlag = flag("--image-only", parsed.imageOnly);
    CLI::Option *lfFlag = flag("--lf", parsed.lf);
    CLI::Option *pageSafeFlag = flag("--page-safe", parsed.pageSafe);
    CLI::Option *previewFlag = flag("--preview", parsed.preview);
    CLI::Option *decodeFlag = flag("--decode", decode);
    CLI::Option *prepareFlag = flag("--prepare", prepare);
    CLI::Option *fillFlag = flag("--fill", parsed.fill);
    // One value each time an option appears; a second value is an input, as in getopt.
    CLI::Option *thresholdOption =
        app.add_option("--threshold", thresholds)->allow_extra_args(false);
    app.add_option("-o", outputs)->allow_extra_args(false);
    CLI::Option *nameOption = app.add_option("--name", names)->allow_extra_args(false);
    app.add_option("input", inputs);

    // Every option either applies to the task asked for or is refused: code options shape
    // code, which decoding, preparing and the preview do not write; inverting a prepared
    // picture would only make the prepared bitmap a negative of what it should show.
    decodeFlag->excludes(prepareFlag);
    for (CLI::Option *codeOption : {asmFlag, decimalFlag, imageOnlyFlag, lfFlag, pageSafeFlag})
        codeOption->excludes(decodeFlag)->excludes(prepareFlag)->excludes(previewFlag);
    // Values alone have no table instructions to make safe, and no tables to name.
    pageSafeFlag->needs(asmFlag)->excludes(imageOnlyFlag);
    nameOption->excludes(prepareFlag)->excludes(imageOnlyFlag);
    invertFlag->excludes(prepareFlag);
    fillFlag->needs(prepareFlag);
    thresholdOption->needs(prepareFlag);

    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError &error) {
        line.problem = Translate(error);
        return line;
    }

    // CLI11 keeps the "--" that ends the options among the extras; past it all are inputs.
    for (const std::string &extra : app.remaining())
        if (extra != "--") {
            line.problem = "opção desconhecida: " + extra;
            return line;
        }
    // Three dashes are no option CLI11 knows, and it would take them for a file name.
    const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    for (auto argument = arguments.begin(); argument != optionsEnd; ++argument)
        if (argument->rfind("---", 0) == 0) {
            line.problem = "opção desconhecida: " + *argument;
            return line;
        }

    if (outputs.size() > 1) {
        line.problem = "-o só pode aparecer uma vez";
        return line;
    }
    if (thresholds.size() > 1) {
        line.problem = "--threshold só pode aparecer uma vez";
        return line;
    }
    if (names.size() > 1) {
        line.problem = "--name só pode aparecer uma vez";
        return line;
    }
    if (!names.empty()) {
        if (auto problem = TableNameProblem(names[0])) {
            line.problem = "--name: " + *problem;
            return line;
        }
        parsed.name = names[0];
    }
    if (std::find(inputs.begin(), inputs.end(), "") != inputs.end()) {
        line.problem = "o nome do arquivo de entrada está vazio";
        return line;
    }
    if (std::count(inputs.begin(), inputs.end(), "-") > 1) {
        line.problem = "a entrada padrão só pode ser lida uma vez";
        return line;
    }
    if (!outputs.empty() && outputs[0].empty()) {
        line.problem = "o nome do arquivo depois de -o está vazio";
        return line;
    }
    if (!thresholds.empty()) {
        parsed.threshold = ParseThreshold(thresholds[0]);
        if (!parsed.threshold) {
            line.problem = "--threshold pede um número de 0 a 255, e não \"" + thresholds[0] + "\"";
            return line;
        }
    }

    parsed.task = decode ? Task::Decode : prepare ? Task::Prepare : Task::Convert;
    parsed.language = assembler ? Language::Assembler : Language::C;
    parsed.base = decimal ? NumberBase::Decimal : NumberBase::Hexadecimal;
    parsed.inputs = inputs;
    if (!outputs.empty())
        parsed.output = outputs[0];

    if (inputs.size() > 1) {
        // Each picture names its own tables; one name for them all would repeat every symbol.
        if (parsed.name)
            line.problem = "--name vale para uma imagem só: com várias, as tabelas de cada uma "
                           "levam o nome do seu arquivo";
        else if (parsed.preview || parsed.task != Task::Convert)
            line.problem = std::string(parsed.task == Task::Decode    ? "--decode"
                                       : parsed.task == Task::Prepare ? "--prepare"
                                                                      : "--preview") +
                           " lê um arquivo por vez: \"" + inputs[1] + "\" sobra";
        if (!line.problem.empty())
            return line;
    }
    if (parsed.name && parsed.preview && parsed.task == Task::Convert) {
        line.problem = "--name e --preview não vão juntos";
        return line;
    }

    if (parsed.task != Task::Convert) {
        const std::string task = parsed.task == Task::Decode ? "--decode" : "--prepare";
        if (parsed.inputs.empty())
            line.problem = task + ": falta o arquivo de " +
                           (parsed.task == Task::Decode ? "código" : "imagem");
        // A bitmap is no text for a terminal: it goes to standard output only when asked.
        else if (!parsed.output && !parsed.preview)
            line.problem = task + ": falta -o IMAGEM.bmp (ou -o - para a saída padrão)";
    }
    return line;
}

} // namespace velabrin
