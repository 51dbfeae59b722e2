/*
 * Turns the words of a command line into one CommandLine: a request for information, a problem to
 * report, or arguments ready for a task. CLI11 collects the words, and a line it refuses is
 * diagnosed again from the words themselves. What it accepts then passes through a long run of
 * checks, each of which sets `problem` and returns at once, so their order decides which of
 * several mistakes the user hears about. The arguments are filled in along the way and can be
 * relied on only when `problem` is empty.
 */
#include "convert_arguments.h"

#include "animation_text.h"
#include "display_arguments.h"
#include "display_catalog.h"
#include "display_tables.h"
#include "frame_inputs.h"
#include "table_names.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velabrin {

// One string made of adjacent literals, so each line needs its own \n. The limits in it are typed
// by hand: the 255 of --threshold and the 655350 of --delay must be changed here when the parser's
// limits change. The LCD's figures follow from its size: 84 columns times 6 banks is 504 bytes,
// and a row of 84 pixels takes 84 / 8 = 10.5, rounded up to 11 bytes.
const char *const kConvertHelp =
    "Uso: velabrin-convert [DISPLAY] [--asm [--page-safe]] [--decimal] [--invert] [--image-only]\n"
    "                        [--lf] [--name NOME] [-o ARQUIVO] [IMAGEM]\n"
    "     velabrin-convert [DISPLAY] --format FORMATO [--decimal] [--invert] [--lf] [--name NOME]\n"
    "                        [-o ARQUIVO] [IMAGEM]\n"
    "     velabrin-convert [DISPLAY] [opções do código] [-o ARQUIVO] IMAGEM IMAGEM...\n"
    "     velabrin-convert [DISPLAY] --preview [--invert] [-o ARQUIVO] [IMAGEM]\n"
    "     velabrin-convert [DISPLAY] --decode [--invert] [--preview] [--name NOME] -o IMAGEM.bmp\n"
    "                        CÓDIGO\n"
    "     velabrin-convert [DISPLAY] --decode --format raw [--invert] [--preview] -o IMAGEM.bmp\n"
    "                        BINÁRIO\n"
    "     velabrin-convert [DISPLAY] --prepare [--fill] [--threshold N | --dither TIPO]\n"
    "                        [--preview] -o IMAGEM.bmp IMAGEM\n"
    "     velabrin-convert [DISPLAY] --font [FONTE] [--size PIXELS] [--chars TEXTO | --range A-B]\n"
    "                        [opções do código | --preview] [-o ARQUIVO]\n"
    "     velabrin-convert [DISPLAY] --text TEXTO [--font FONTE] [--size PIXELS] [--at X,Y]\n"
    "                        [--align left|center|right] [--wrap] [opções do código | --preview\n"
    "                        | --prepare ...] [-o ARQUIVO] [IMAGEM]\n"
    "     velabrin-convert [DISPLAY] --frames [opções do código] [--delta] [--delay MS[,MS...]]\n"
    "                        [-o ARQUIVO] QUADROS...\n"
    "     velabrin-convert [DISPLAY] --frames [--preview] [--prepare ...] [--delay MS[,MS...]]\n"
    "                        [-o ARQUIVO] QUADROS...\n"
    "     velabrin-convert --display list\n"
    "\n"
    "DISPLAY: [--display NOME | --size LxA [--bytes vertical|horizontal] [--bit-order lsb|msb]]\n"
    "         [--rotate GRAUS] [--flip horizontal] [--flip vertical]\n"
    "\n"
    "Converte uma imagem preto e branco no código de um display gráfico monocromático. Sem\n"
    "DISPLAY, o LCD gráfico 84 × 48 (LPH7XXX): seis bancos de 84 bytes, em C ou em Assembler\n"
    "PIC, como o botão \"Converter Imagem\"; com --display ou --size, um OLED, outro LCD ou um\n"
    "e-paper, e todo o resto (formatos, --preview, --decode, --prepare) segue o display.\n"
    "\n"
    "  IMAGEM        arquivo da imagem (bitmap BMP, PNG, GIF, JPEG ou ícone); sem IMAGEM,\n"
    "                a imagem de início do programa;\n"
    "                \"-\" lê a imagem da entrada padrão; com várias, um só texto traz os\n"
    "                bancos de cada uma, com o nome do arquivo num comentário antes,\n"
    "                e as tabelas levam o nome do arquivo (foto.bmp: foto1 a foto6 em C,\n"
    "                foto_1 a foto_6 em Assembler, no LCD)\n"
    "  --asm         código em Assembler (tabelas RETLW); sem esta opção, código em C\n"
    "  --format FORMATO\n"
    "                a forma do código (sem esta opção, c):\n"
    "                  c            as tabelas em C de sempre, grafico1 a grafico6 no LCD\n"
    "                               (uma por banco de 8 linhas)\n"
    "                  asm          as tabelas RETLW em Assembler PIC (o mesmo que --asm)\n"
    "                  stdint       C/C++ com stdint.h: um const uint8_t grafico[] na ordem\n"
    "                               do display (no LCD, grafico[504]: banco 0 colunas 0 a\n"
    "                               83, depois banco 1...)\n"
    "                  arduino      o mesmo na memória de programa (PROGMEM), lido com\n"
    "                               pgm_read_byte; no ESP32 e no ARM também compila\n"
    "                  micropython  um bytearray para o framebuf (MONO_VLSB no LCD), num\n"
    "                               módulo .py\n"
    "                  xbm          um XBM (U8g2 drawXBM, GIMP): linhas de bytes (11 no LCD),\n"
    "                               o pixel da esquerda no bit 0; sempre em hexadecimal\n"
    "                  gfx          para drawBitmap da Adafruit GFX: linhas de bytes, o\n"
    "                               pixel da esquerda no bit 7, na memória de programa\n"
    "                  raw          os bytes do display (504 no LCD), binários, para uma\n"
    "                               memória ou um arquivo; com várias imagens, uma depois\n"
    "                               da outra; num terminal, só com -o -\n"
    "                com várias imagens, os formatos em C terminam com a tabela imagens,\n"
    "                de ponteiros para cada uma, e o MicroPython com a lista imagens;\n"
    "                com --decode, só --format raw, para ler os bytes de uma imagem do\n"
    "                display (os outros formatos são reconhecidos sozinhos)\n"
    "  --decimal     números em decimal; sem esta opção, em hexadecimal\n"
    "  --invert      inverte a imagem (um bit 1 passa a ser um pixel claro)\n"
    "  --image-only  somente o código da imagem, sem declarações nem instruções de tabela\n"
    "  --lf          termina as linhas com LF em vez de CR LF\n"
    "  --name NOME   as tabelas se chamam NOME1 a NOME6 em C e NOME_1 a NOME_6 em\n"
    "                Assembler, em vez de grafico e desenho: letras sem acento,\n"
    "                algarismos e _, até 24, sem começar com algarismo; com --decode,\n"
    "                a imagem a ler de um código que traz várias\n"
    "  --page-safe   com --asm, tabelas que funcionam em qualquer endereço (veja abaixo)\n"
    "  --preview     mostra o que o display exibirá (# aceso, . apagado) em vez do código\n"
    "                ou da imagem\n"
    "  -o ARQUIVO    grava o resultado em ARQUIVO em vez da saída padrão (\"-o -\":\n"
    "                na saída padrão, também para o bitmap de --decode e --prepare);\n"
    "                um link simbólico grava no arquivo para onde aponta; um pipe\n"
    "                ou um dispositivo recebe o resultado sem ser substituído\n"
    "  --decode      lê o CÓDIGO que o Velabrin gerou (C ou Assembler, qualquer formato)\n"
    "                e grava a imagem que o gera: no LCD, um bitmap 84 × 49; nos outros,\n"
    "                um bitmap do tamanho do display; com --invert, lê o código de uma\n"
    "                conversão invertida; sem --display nem --size, o display é o que o\n"
    "                comentário do código nomeia; \"-\" lê o código da entrada padrão;\n"
    "                as tabelas de uma fonte (--font) dão os glifos: listados com\n"
    "                --preview, senão num bitmap, 16 por linha\n"
    "  --prepare     ajusta uma IMAGEM qualquer ao display: reduz ou amplia para caber\n"
    "                nele, centralizada no branco, e a passa a preto e branco por\n"
    "                difusão de erro; grava o bitmap pronto para converter (no LCD,\n"
    "                84 × 49)\n"
    "  --fill        com --prepare, cobre o display inteiro e corta o que sobra\n"
    "  --threshold N com --prepare, limiar simples em vez da difusão de erro: fica\n"
    "                preto o pixel de luminância abaixo de N (0 a 255)\n"
    "  --dither TIPO com --prepare, como os cinzas viram preto e branco:\n"
    "                  floyd     difusão de erro de Floyd–Steinberg (sem esta opção), a\n"
    "                            mais fiel numa imagem parada\n"
    "                  atkinson  difusão de erro que espalha três quartos do erro: mais\n"
    "                            contraste, menos pontos soltos\n"
    "                  bayer     pontilhado ordenado, matriz 8 × 8: para animações e\n"
    "                            traços finos, onde a difusão de erro faz os pontos\n"
    "                            andarem de um quadro para o outro; com --frames, é o\n"
    "                            pontilhado sem esta opção\n"
    "  --            o que vem depois é nome de arquivo, mesmo que comece com \"-\"\n"
    "  --help        mostra esta ajuda\n"
    "  --version     mostra a versão\n"
    "\n"
    "Displays:\n"
    "  --display NOME\n"
    "                o display, pelo nome (sem esta opção, lph7xxx, o LCD 84 × 48):\n"
    "                SSD1306, SH1106, ST7565, KS0108, ST7920 e e-papers; --display list\n"
    "                mostra cada um com o tamanho e a ordem dos bytes\n"
    "  --size LxA    um display de L × A pixels fora da lista (lados de 1 a 800, até\n"
    "                800 × 480 pixels)\n"
    "  --bytes vertical|horizontal\n"
    "                com --size, como os bytes correm: vertical (sem esta opção), cada\n"
    "                byte uma coluna de uma página de 8 linhas, páginas de cima para baixo;\n"
    "                horizontal, cada byte 8 pixels de uma linha, cada linha começando\n"
    "                num byte seu\n"
    "  --bit-order lsb|msb\n"
    "                com --size, onde fica o primeiro pixel de cada byte: lsb no bit 0,\n"
    "                msb no bit 7 (sem esta opção, lsb em vertical, o pixel de cima no\n"
    "                bit 0, e msb em horizontal, o da esquerda no bit 7)\n"
    "  --rotate GRAUS\n"
    "                o display montado girado: 0, 90, 180 ou 270 graus no sentido\n"
    "                horário; a imagem se desenha como o vidro é visto e o giro é o\n"
    "                último passo, então --preview mostra o vidro; com 90 ou 270, a\n"
    "                imagem tem os lados do display trocados (no LCD, use --display\n"
    "                pcd8544, que lê a imagem pixel a pixel)\n"
    "  --flip horizontal|vertical\n"
    "                o display montado espelhado, depois do giro: horizontal troca a\n"
    "                esquerda e a direita, vertical o alto e o baixo; os dois podem vir\n"
    "                juntos, cada um uma vez\n"
    "Os bits que ficam fora do vidro (as linhas que faltam na última página, os bits depois\n"
    "da última coluna de uma linha) são sempre 0, com --invert ou sem.\n"
    "\n"
    "Fontes e texto:\n"
    "  --font [FONTE]\n"
    "                escreve as tabelas de uma fonte, em qualquer formato menos xbm e gfx:\n"
    "                os glifos um depois do outro (no LCD, cada um com um banco de 8\n"
    "                linhas ou mais, um byte por coluna), a tabela NOME_codigos com o\n"
    "                código Unicode de cada glifo e, numa fonte proporcional, as tabelas\n"
    "                NOME_larguras e NOME_inicios; em C, NOME_glifo lê um caractere de um\n"
    "                texto UTF-8 e dá o seu glifo; em Assembler, NOME_indice dá o glifo de\n"
    "                um código de 0 a 255 e NOME_1, NOME_2... os bytes de cada glifo\n"
    "                (NOME é fonte sem --name); com --preview, mostra os glifos;\n"
    "                FONTE é um arquivo que o FreeType lê (TrueType, OpenType, BDF, PCF)\n"
    "                ou uma das fontes do Velabrin: pequena (6 × 8, sem FONTE) ou grande\n"
    "                (um arquivo com um desses nomes: ./pequena)\n"
    "  --size PIXELS com --font ou --text, a altura da fonte em pixels (o tamanho do\n"
    "                em); numa fonte bitmap, um dos tamanhos dela; nas do Velabrin, um\n"
    "                múltiplo da altura delas, cada pixel um quadrado maior\n"
    "  --chars TEXTO com --font, os caracteres da fonte, em vez dos de sempre: os\n"
    "                imprimíveis do ASCII e as letras e sinais do português (á à â ã é\n"
    "                ê í ó ô õ ú ü ç, as maiúsculas, º ª °); no máximo 256\n"
    "  --range A-B   com --font, os caracteres de A até B, em decimal, 0x ou U+\n"
    "                (32-126, U+00C0-U+00FF)\n"
    "  --text TEXTO  escreve TEXTO no display, em preto, sobre a IMAGEM ou sobre o branco,\n"
    "                e converte, mostra (--preview) ou prepara (--prepare) o resultado\n"
    "                como uma imagem; \\n começa outra linha; um caractere que a fonte\n"
    "                não tem é erro\n"
    "  --at X,Y      com --text, onde o texto começa (sem esta opção, 0,0: o canto de\n"
    "                cima à esquerda do display como é visto)\n"
    "  --align left|center|right\n"
    "                com --text, cada linha à esquerda (sem esta opção), no centro ou à\n"
    "                direita, entre X e a borda direita\n"
    "  --wrap        com --text, quebra as linhas nos espaços para caberem no display\n"
    "\n"
    "Animações:\n"
    "  --frames      os arquivos são os quadros de uma animação, num código só: todos os\n"
    "                quadros de um GIF animado, compostos como um navegador os mostra, e\n"
    "                uma imagem de cada outro arquivo; um nome com %d, %3d ou %03d é uma\n"
    "                série numerada (quadro%02d.png: de quadro00.png ou de quadro01.png\n"
    "                até o primeiro número que falta; %% é um %);\n"
    "                no LCD, em C, animacao[N][504] e animacao_atrasos[N] em\n"
    "                milissegundos (com --name, o NOME no lugar de animacao), e\n"
    "                ANIMACAO_QUADROS; em Assembler, as tabelas de cada quadro e a rotina\n"
    "                animacao, que dá o byte do quadro, do banco e da coluna pedidos, tudo\n"
    "                --page-safe; em MicroPython, uma lista de bytearray; em raw, os\n"
    "                quadros um depois do outro; xbm e gfx não têm animação;\n"
    "                com --preview, cada quadro com o seu atraso; com --prepare, todos os\n"
    "                quadros na mesma escala, com pontilhado ordenado (bayer) se --dither\n"
    "                ou --threshold não disserem outro, num GIF animado pronto para\n"
    "                converter com --frames;\n"
    "                no máximo 3600 quadros; num GIF, a tela vezes os quadros e a soma das\n"
    "                áreas dos quadros até 400 milhões de pixels cada, e com --prepare a\n"
    "                tela até 4 milhões de pixels, medidos antes de ler os pixels\n"
    "  --delay MS[,MS...]\n"
    "                com --frames, quanto cada quadro fica, em milissegundos (0 a\n"
    "                655350): um número para todos, ou um para cada, separados por\n"
    "                vírgulas; sem esta opção, os atrasos do GIF (0 e 10 ms ficam 100, como\n"
    "                um navegador os mostra) e 100 ms para cada outra imagem\n"
    "  --delta       com --frames, os quadros como as mudanças de um para o outro, para\n"
    "                um firmware que só redesenha o que muda: NOME_mudancas traz o\n"
    "                primeiro quadro inteiro e depois um passo para cada quadro seguinte e\n"
    "                um para a volta ao primeiro; cada passo são trechos (linha, coluna,\n"
    "                quantos bytes, os bytes) e termina com 0xFF\n"
    "\n"
    "Tabelas em Assembler: ADDWF PCL,F soma a coluna só ao byte baixo do contador de\n"
    "programa; o alto vem de PCLATH. Por isso uma tabela comum não pode cruzar um limite\n"
    "de 256 palavras (cada uma tem 87 no LCD) e quem a chama acerta PCLATH antes do CALL.\n"
    "Com --page-safe, cada tabela calcula PCLATH do seu próprio endereço, com o vai-um do\n"
    "byte baixo, e volta o valor certo onde quer que fique (92 palavras no LCD; PCLATH\n"
    "fica com a página da tabela). Uma tabela tem no máximo 256 valores, o que o W alcança.\n"
    "\n"
    "Uma opção que não vale para o que foi pedido (--asm com --decode, --invert com\n"
    "--prepare, --bytes sem --size, -o repetido) é erro de uso: nenhuma é ignorada em\n"
    "silêncio.\n"
    "\n"
    "Saída: 0 sucesso, 1 imagem ou arquivo com problema, 2 uso incorreto.\n";

namespace {

// Options that take a value, and what is missing when none follows.
struct ValueOption {
    // Spelled exactly as typed, dashes included, because it is compared with a whole word of the
    // command line.
    const char *name;
    // The complete message, shown to the user as it stands.
    const char *missing;
};
// An option that takes a value but has no row here still parses; when its value is missing, the
// user gets only the general message at the end of WhatCli11Refused.
constexpr ValueOption kValueOptions[] = {
    {"-o", "falta o nome do arquivo depois de -o"},
    {"--name", "falta o nome depois de --name"},
    {"--threshold", "falta o número depois de --threshold"},
    {"--format", "falta o formato depois de --format"},
    {"--display", "falta o display depois de --display"},
    {"--size", "falta o tamanho depois de --size"},
    {"--bytes", "falta vertical ou horizontal depois de --bytes"},
    {"--bit-order", "falta lsb ou msb depois de --bit-order"},
    {"--rotate", "falta o giro depois de --rotate"},
    {"--flip", "falta horizontal ou vertical depois de --flip"},
    {"--dither", "falta floyd, bayer ou atkinson depois de --dither"},
    {"--chars", "faltam os caracteres depois de --chars"},
    {"--range", "falta a faixa PRIMEIRO-ÚLTIMO depois de --range"},
    {"--text", "falta o texto depois de --text"},
    {"--at", "falta a posição X,Y depois de --at"},
    {"--align", "falta left, center ou right depois de --align"},
    {"--delay", "faltam os milissegundos depois de --delay"},
};

// CLI11 refuses a line for one of two reasons once options are only declared: a flag given a
// value, or an option left without its value. Its messages are English and change between
// versions, so the culprit is found on the line itself.
std::string WhatCli11Refused(const std::vector<std::string> &arguments,
                             const std::vector<std::string> &flags) {
    // Words after "--" are file names, so neither loop below looks past it. Without a "--" this is
    // the end of the line.
    const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    for (auto argument = arguments.begin(); argument != optionsEnd; ++argument) {
        // For "--asm=1" the name is "--asm", shorter than the word, and it is in the flags, so the
        // value is the culprit. For a plain "--asm" there is no '=', substr keeps the whole word,
        // the sizes are equal and the test below fails.
        const std::string name = argument->substr(0, argument->find('='));
        if (name.size() < argument->size() &&
            std::find(flags.begin(), flags.end(), name) != flags.end())
            return name + " não leva valor";
    }
    for (auto argument = arguments.begin(); argument != optionsEnd; ++argument) {
        for (const ValueOption &option : kValueOptions) {
            // Only a bare option name matches: "--name=foto" carries its value in the same word
            // and can't be missing one.
            if (*argument != option.name)
                continue;
            const auto value = std::next(argument);
            // The value is missing when nothing follows, or when the next word looks like another
            // option: "-o --lf" is reported. A lone "-" has size 1 and counts as a value, since it
            // names standard input or output.
            if (value == optionsEnd || (value->size() > 1 && (*value)[0] == '-'))
                return option.missing;
        }
    }
    // Reached when neither loop can explain the refusal, so the caller always has a non-empty
    // problem to return.
    return "a linha de comando não pôde ser lida";
}

// The first rule between the options given that breaks, in the order the options are declared:
// an option that needs another, then one that excludes another.
struct OptionRule {
    // The option the rule belongs to, named first in the message. These pointers belong to the
    // CLI::App, so a rule must not outlive it.
    CLI::Option *option;
    // Each of these must be on the line when `option` is.
    std::vector<CLI::Option *> needs;
    // None of these may be on the line when `option` is. The test doesn't depend on the order of
    // typing, so a pair needs listing under only one of its two options.
    std::vector<CLI::Option *> excludes;
};

// Walks the rules in table order and stops at the first broken one, trying a rule's needs before
// its exclusions. With "--chars abc --text oi" and no --font, the user reads that --chars needs
// --font, not that it clashes with --text.
std::optional<std::string> BrokenRule(const std::vector<OptionRule> &rules) {
    // Counts appearances and ignores values, so a repeated option is simply given here; repeats
    // are refused separately by the parser.
    const auto given = [](CLI::Option *option) { return option->count() > 0; };
    for (const OptionRule &rule : rules) {
        if (!given(rule.option))
            continue;
        for (CLI::Option *needed : rule.needs)
            if (!given(needed))
                return rule.option->get_name() + " só vale com " + needed->get_name();
        for (CLI::Option *excluded : rule.excludes)
            if (given(excluded))
                return rule.option->get_name() + " e " + excluded->get_name() + " não vão juntos";
    }
    return std::nullopt;
}

std::string FormatWord(const ConversionRequest &request) {
    // Looks the word up from form and language together, because C and Assembler tables share one
    // form and differ only in language.
    return ChoiceOf(request.form, request.language).word;
}

// The first of --help and --version wins over everything else on the line, as in most tools,
// so that a user who asks for help gets it even beside a mistake.
std::optional<CommandLine::Request> AskedForInformation(const std::vector<std::string> &arguments) {
    // The scan doesn't know which words are values: "-o --help" asks for help too. Only the exact
    // word counts, and a file really called --help can still be given after "--".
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

// The same request for a display mounted upright.
ConversionRequest WithoutMounting(ConversionRequest request) {
    // The parameter is a copy, so the caller's request keeps its mounting.
    request.mounting = Mounting{};
    return request;
}

} // namespace

// Words a conflict found by the request's rules in terms of the options the user typed. `request`
// must be the one with the user's own mounting and form, since some messages quote them. The
// switch has no default: a conflict without a case falls through to the reason carried by the
// problem itself.
std::string RequestProblemText(const RequestProblem &problem, const ConversionRequest &request) {
    switch (problem.conflict) {
    case RequestConflict::AssemblerNeedsTables:
        return "--asm e --format " + FormatWord(request) + " não vão juntos";
    case RequestConflict::ImageOnlyNeedsTables:
        return "--image-only só vale com --format c ou asm";
    case RequestConflict::DecimalInForm:
        // Two wordings cover this conflict: Xbm has its own, and any other form is described as
        // raw. A further form that refuses decimal would need a branch here.
        return request.form == CodeForm::Xbm
                   ? "--decimal não vale com --format xbm: quem lê XBM só lê hexadecimal"
                   : "--decimal não vale com --format raw: os bytes crus não são números escritos";
    case RequestConflict::NameInRaw:
        return "--name não vale com --format raw: os bytes crus não têm nome";
    case RequestConflict::LineEndsInRaw:
        return "--lf não vale com --format raw: os bytes crus não têm linhas";
    case RequestConflict::PageSafeNeedsAssembler:
        return "--page-safe só vale com --asm";
    case RequestConflict::PageSafeWithImageOnly:
        return "--image-only e --page-safe não vão juntos";
    case RequestConflict::NameWithImageOnly:
        return "--image-only e --name não vão juntos";
    case RequestConflict::UnusableName:
        return "--name: " + problem.reason;
    case RequestConflict::QuarterTurnOfLayout:
        // The angle comes from the request, so "--rotate 270" is quoted back as 270; the sides
        // come from the layout's constants.
        return "--rotate " + std::to_string(request.mounting.rotation) +
               " não vale com a imagem de " + std::to_string(kDrawnWidth) + " × " +
               std::to_string(kLayoutHeight) +
               " do LCD; use --display pcd8544, que lê a imagem pixel a pixel";
    case RequestConflict::TableTooLong:
        return "--asm: as tabelas deste display passam de " +
               std::to_string(kLargestAssemblerTable) +
               " valores, e o W só alcança esses; use --image-only ou outro --format";
    case RequestConflict::FormNotForDisplay:
        return "--format micropython: o framebuf não tem o formato deste display (bit 7 em "
               "cima); use outro --format";
    }
    return problem.reason;
}

// Works in three stages: --help and --version, then CLI11's collecting of words, then the checks.
// Moving a check changes which mistake is reported: with "--fill --bogus" the broken rule about
// --prepare is found first and the unknown option isn't mentioned. Many checks also rely on
// earlier ones, such as the use of the first element of a list once repeats have been refused.
CommandLine ParseConvertArguments(const std::vector<std::string> &givenArguments) {
    // Everything below reads this rewritten list, the later scans of the raw words included. The
    // help lets --font stand without a value, while the option declared below takes one each time.
    const std::vector<std::string> arguments = WithFontWords(givenArguments);
    CommandLine line;
    if (auto request = AskedForInformation(arguments)) {
        line.request = *request;
        return line;
    }
    // A reference into the result, so whatever CLI11 stores through it is already in `line` when
    // the function returns.
    ConvertArguments &parsed = line.arguments;

    CLI::App app;
    // Called without a name, this removes CLI11's built-in help flag; --help has already been
    // answered above.
    app.set_help_flag();
    // Unknown options are ours to name, in Portuguese.
    app.allow_extras();

    // These flags have no field of their own in the arguments: they are turned into a language, a
    // number base and a task further down. The other flags write straight into their fields.
    bool assembler = false, decimal = false, decode = false, prepare = false;
    ConversionRequest &code = parsed.code;
    // Lists even for options that may appear once, so that a repeat shows up as a second element
    // which the checks below can name. With a single string, CLI11 would refuse the repeat itself,
    // for a reason WhatCli11Refused doesn't look for.
    std::vector<std::string> outputs, thresholds, names, formats, dithers, inputs;
    DisplayWords displayWords;
    std::vector<std::string> flagNames;
    // Declares a flag and records its name, which WhatCli11Refused needs to recognise "--asm=1".
    // Without disable_flag_override CLI11 would accept such a value, and "--asm=false" would
    // quietly switch the flag off. A flag added directly to `app` would miss both.
    const auto flag = [&app, &flagNames](const char *name, bool &value) {
        flagNames.emplace_back(name);
        return app.add_flag(name, value)->disable_flag_override();
    };
    CLI::Option *asmFlag = flag("--asm", assembler);
    CLI::Option *decimalFlag = flag("--decimal", decimal);
    CLI::Option *invertFlag = flag("--invert", code.invert);
    CLI::Option *imageOnlyFlag = flag("--image-only", code.imageOnly);
    CLI::Option *lfFlag = flag("--lf", code.lfLineEnds);
    CLI::Option *pageSafeFlag = flag("--page-safe", code.pageSafe);
    CLI::Option *previewFlag = flag("--preview", parsed.preview);
    CLI::Option *decodeFlag = flag("--decode", decode);
    CLI::Option *prepareFlag = flag("--prepare", prepare);
    CLI::Option *fillFlag = flag("--fill", parsed.fill);
    // One value each time an option appears; a second value is an input, as in getopt.
    CLI::Option *thresholdOption =
        app.add_option("--threshold", thresholds)->allow_extra_args(false);
    app.add_option("-o", outputs)->allow_extra_args(false);
    CLI::Option *nameOption = app.add_option("--name", names)->allow_extra_args(false);
    CLI::Option *formatOption = app.add_option("--format", formats)->allow_extra_args(false);
    app.add_option("--display", displayWords.names)->allow_extra_args(false);
    // Kept out of the rules table: a --size may belong to the font or to the display, and a count
    // of appearances can't tell which. The values are sorted after parsing and checked there.
    app.add_option("--size", displayWords.sizes)->allow_extra_args(false);
    app.add_option("--bytes", displayWords.bytes)->allow_extra_args(false);
    app.add_option("--bit-order", displayWords.bitOrders)->allow_extra_args(false);
    app.add_option("--rotate", displayWords.rotations)->allow_extra_args(false);
    app.add_option("--flip", displayWords.flips)->allow_extra_args(false);
    CLI::Option *ditherOption = app.add_option("--dither", dithers)->allow_extra_args(false);
    FontWords fontWords;
    CLI::Option *fontOption = app.add_option("--font", fontWords.fonts)->allow_extra_args(false);
    CLI::Option *charsOption =
        app.add_option("--chars", fontWords.characters)->allow_extra_args(false);
    CLI::Option *rangeOption = app.add_option("--range", fontWords.ranges)->allow_extra_args(false);
    CLI::Option *textOption = app.add_option("--text", fontWords.texts)->allow_extra_args(false);
    CLI::Option *atOption = app.add_option("--at", fontWords.positions)->allow_extra_args(false);
    CLI::Option *alignOption =
        app.add_option("--align", fontWords.alignments)->allow_extra_args(false);
    CLI::Option *wrapFlag = flag("--wrap", fontWords.wrap);
    CLI::Option *framesFlag = flag("--frames", parsed.frames);
    CLI::Option *deltaFlag = flag("--delta", parsed.delta);
    std::vector<std::string> delays;
    CLI::Option *delayOption = app.add_option("--delay", delays)->allow_extra_args(false);
    // Takes the words that are neither options nor their values, in the order typed; that order
    // later decides which input is named as one too many.
    app.add_option("input", inputs);

    // Every option either applies to the task asked for or is refused: code options shape
    // code, which decoding, preparing and the preview do not write; inverting a prepared
    // picture would only make the prepared bitmap a negative of what it should show. The rules
    // between the code's own choices are the core's. The display and its mounting apply to
    // every task: the code, the decoded picture, the prepared one and the preview are all for it.
    const std::vector<CLI::Option *> noCode = {decodeFlag, prepareFlag, previewFlag};
    // The order of the rows, and of the options within a row, chooses the message when several
    // rules break: "--asm --decode --preview" blames --decode, the first in noCode. Only clashes
    // visible from the options' mere presence belong here; those that depend on a value, on the
    // task or on an option being absent are checked further down.
    const std::vector<OptionRule> rules = {
        {asmFlag, {}, noCode},
        {decimalFlag, {}, noCode},
        {invertFlag, {}, {prepareFlag}},
        {imageOnlyFlag, {}, noCode},
        {lfFlag, {}, noCode},
        {pageSafeFlag, {}, noCode},
        {decodeFlag, {}, {prepareFlag}},
        {prepareFlag, {}, {nameOption, formatOption}},
        {fillFlag, {prepareFlag}, {}},
        {thresholdOption, {prepareFlag}, {}},
        {ditherOption, {prepareFlag}, {thresholdOption}},
        // A font's tables are code; the text is drawn into a picture that every task but
        // decoding takes.
        {fontOption, {}, {decodeFlag}},
        {charsOption, {fontOption}, {rangeOption, textOption}},
        {rangeOption, {fontOption}, {textOption}},
        {textOption, {}, {decodeFlag}},
        {atOption, {textOption}, {}},
        {alignOption, {textOption}, {}},
        {wrapFlag, {textOption}, {}},
        {framesFlag, {}, {decodeFlag}},
        {deltaFlag, {framesFlag}, {previewFlag, prepareFlag}},
        {delayOption, {framesFlag}, {}},
    };

    // CLI11's parse of a vector takes words from its back, so it expects them reversed. Passed in
    // typing order, options would be paired with the wrong values.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError &) {
        line.problem = WhatCli11Refused(arguments, flagNames);
        return line;
    }

    // The list is an answer of its own, like --help, but asked for with a display's option: what
    // else is on the line would be ignored, so nothing is allowed beside it.
    if (std::find(displayWords.names.begin(), displayWords.names.end(), "list") !=
        displayWords.names.end()) {
        // The whole line is compared with the two possible spellings, so even a repeated
        // "--display list" gets the message.
        if (arguments != std::vector<std::string>{"--display", "list"} &&
            arguments != std::vector<std::string>{"--display=list"})
            line.problem = "--display list mostra os displays e não vai com outras opções nem "
                           "arquivos";
        else
            line.request = CommandLine::Request::DisplayList;
        return line;
    }
    // With a font, --size may be its pixels as well as a display's LxA.
    if (!fontWords.fonts.empty() || !fontWords.texts.empty()) {
        // Display sizes move to the front and font sizes to the back; the result points at the
        // first font size. With "--size 128x64 --size 16", where 16 is the font's height, the
        // display keeps "128x64" and the font gets "16". The partition is stable, so repeated
        // sizes of one kind stay in the order typed.
        const auto fontSizes =
            std::stable_partition(displayWords.sizes.begin(), displayWords.sizes.end(),
                                  [](const std::string &size) { return !IsFontSize(size); });
        // Copied before the erase below, which would destroy the values these iterators point at.
        fontWords.sizes.assign(fontSizes, displayWords.sizes.end());
        displayWords.sizes.erase(fontSizes, displayWords.sizes.end());
    }
    // An empty result means failure, with the reason already placed in line.problem, which is why
    // the next branch only returns.
    std::optional<FontArguments> font = ChooseFont(fontWords, line.problem);
    if (!font)
        return line;
    parsed.font = std::move(*font);
    // Must come after the sorting of --size, so that a font's height isn't read as a display's
    // dimensions.
    DisplayChoice display = ChooseDisplay(displayWords);
    if (!display.problem.empty()) {
        line.problem = std::move(display.problem);
        return line;
    }
    code.display = display.display;
    code.mounting = display.mounting;
    // Remembered apart from the display itself, because the default display and the same one asked
    // for by name look alike, and --decode treats them differently.
    parsed.displayChosen = display.chosen;

    // Checked ahead of the other repeats because the first format is used right below, and the
    // request's rules depend on it.
    if (formats.size() > 1) {
        line.problem = "--format só pode aparecer uma vez";
        return line;
    }
    // --asm gives the starting language; a --format may replace it below.
    code.language = assembler ? Language::Assembler : Language::C;
    if (!formats.empty()) {
        const std::optional<FormChoice> choice = FormChoiceNamed(formats[0]);
        if (!choice) {
            line.problem = "--format: \"" + formats[0] + "\" não é um formato; use " + FormWords();
            return line;
        }
        // "--asm --format asm" says the same thing twice and passes, while "--asm --format c"
        // contradicts itself. This has to be caught here: the assignment below would overwrite the
        // language and leave no trace of --asm.
        if (assembler && choice->form == CodeForm::Tables && choice->language == Language::C) {
            line.problem = "--asm e --format c não vão juntos";
            return line;
        }
        // For a form other than tables, the language stays as --asm set it. That lets CheckRequest
        // see Assembler together with, say, raw, and refuse the pair; copying the choice's
        // language here would hide the clash.
        code.form = choice->form;
        if (choice->form == CodeForm::Tables)
            code.language = choice->language;
    }
    code.base = decimal ? NumberBase::Decimal : NumberBase::Hexadecimal;
    // The first name is taken even if there are more, or if it is empty. Both mistakes are
    // reported further down, after the broken rules and unknown options.
    if (!names.empty())
        code.name = names[0];
    // Without a display asked for, --decode reads it from the code, and only then knows whether
    // the code's display can be turned so.
    const bool displayFromCode = decode && !parsed.displayChosen;
    // --font alone asks for the font's tables; beside --text it only says which font to draw with.
    // The rules table can't express this, since it turns on --text being absent.
    const bool fontTables = parsed.font.font && !parsed.font.text;
    // Only the copy passed to the check loses its mounting; `code` keeps it for the decoding. With
    // "--decode --rotate 90" and no display, the check would otherwise judge the turn against the
    // default LCD, although the code may name another display.
    std::optional<RequestProblem> requestProblem =
        CheckRequest(displayFromCode ? WithoutMounting(code) : code);
    // A font's tables hold a value for each glyph, not for each column of the display.
    if (fontTables && requestProblem && requestProblem->conflict == RequestConflict::TableTooLong)
        requestProblem.reset();
    // An unusable name is held back until the rules, unknown options and repeats have been
    // checked, so a line with a more basic mistake hears of that first. Any other conflict is
    // reported now.
    if (requestProblem && requestProblem->conflict != RequestConflict::UnusableName) {
        line.problem = RequestProblemText(*requestProblem, code);
        return line;
    }
    // Comes after the request's own rules, so a clash between code options is worded by
    // RequestProblemText. "--format raw --prepare", where the code options agree with each other,
    // is refused here.
    if (auto broken = BrokenRule(rules)) {
        line.problem = std::move(*broken);
        return line;
    }
    // --size is counted by its display values alone: a font's pixels go with any display.
    if (!displayWords.names.empty() && !displayWords.sizes.empty()) {
        line.problem = "--display e --size não vão juntos";
        return line;
    }
    // Pairs each list with its option's name so that one loop serves both. The sizes left at this
    // point are the display's alone: in "--font --size 16 --bytes vertical" the 16 has gone to the
    // font, and --bytes is refused.
    for (const auto &[values, option] : {std::pair{&displayWords.bytes, "--bytes"},
                                         std::pair{&displayWords.bitOrders, "--bit-order"}})
        if (!values->empty() && displayWords.sizes.empty()) {
            line.problem = std::string(option) + " só vale com --size";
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
    // rfind with position 0 tests only the start of a word, so dashes inside a name are accepted.
    // A file whose name starts with three dashes can still be given after "--".
    for (auto argument = arguments.begin(); argument != optionsEnd; ++argument)
        if (argument->rfind("---", 0) == 0) {
            line.problem = "opção desconhecida: " + *argument;
            return line;
        }

    // This and the next four checks make it enough to look at the first element of each list from
    // here on.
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
    if (dithers.size() > 1) {
        line.problem = "--dither só pode aparecer uma vez";
        return line;
    }
    if (delays.size() > 1) {
        line.problem = "--delay só pode aparecer uma vez";
        return line;
    }
    // Only an unusable name can still be pending here; the other conflicts returned above.
    if (requestProblem) {
        line.problem = RequestProblemText(*requestProblem, code);
        return line;
    }
    // An empty name is the request's "no name", so the rule is asked for it here.
    if (!names.empty() && names[0].empty()) {
        // The fallback text keeps the message complete should the name rule return no reason.
        line.problem = "--name: " + TableNameProblem(names[0]).value_or("o nome está vazio");
        return line;
    }
    // An empty word, as a quoted shell variable that isn't set produces, is refused here rather
    // than passed on as a path.
    if (std::find(inputs.begin(), inputs.end(), "") != inputs.end()) {
        line.problem = "o nome do arquivo de entrada está vazio";
        return line;
    }
    // The first read would use up the stream and leave nothing for the second. One "-" among
    // several files is accepted.
    if (std::count(inputs.begin(), inputs.end(), "-") > 1) {
        line.problem = "a entrada padrão só pode ser lida uma vez";
        return line;
    }
    if (!outputs.empty() && outputs[0].empty()) {
        line.problem = "o nome do arquivo depois de -o está vazio";
        return line;
    }
    if (!thresholds.empty()) {
        // The result is empty for anything but a number from 0 to 255, and that emptiness is what
        // the next test looks at. 0 is accepted: by the help's rule, no luminance lies below it,
        // so no pixel turns black.
        parsed.threshold = DecimalUpTo(thresholds[0], 255);
        if (!parsed.threshold) {
            line.problem = "--threshold pede um número de 0 a 255, e não \"" + thresholds[0] + "\"";
            return line;
        }
    }
    if (!dithers.empty()) {
        // DitheringNamed puts its reason in line.problem, so the failing branch has nothing to
        // add.
        const std::optional<Dithering> dithering = DitheringNamed(dithers[0], line.problem);
        if (!dithering)
            return line;
        // A --dither on the line wins over the animation's default below. With neither --dither
        // nor --frames, the field keeps the value it was constructed with.
        parsed.dithering = *dithering;
    } else if (parsed.frames) {
        // Error diffusion passes a change anywhere on to the pixels after it, so the still parts
        // of an animation would crawl from frame to frame.
        parsed.dithering = Dithering::Bayer;
    }
    if (!delays.empty()) {
        // Only the numbers are checked, not how many there are: a GIF can bring many frames and a
        // numbered pattern many files, so the frame count isn't known until the inputs are read.
        std::optional<std::vector<int>> each = DelaysNamed(delays[0]);
        if (!each) {
            line.problem = "--delay pede milissegundos de 0 a " + std::to_string(kLongestDelay) +
                           ", um para todos os quadros ou um para cada, separados por "
                           "vírgulas, e não \"" +
                           delays[0] + "\"";
            return line;
        }
        parsed.delays = std::move(*each);
    }

    // Stands outside the rules table because --font and --prepare do go together once there is a
    // --text to draw.
    if (fontTables && prepare) {
        line.problem = "--font sem --text escreve as tabelas da fonte; com --prepare, use --text";
        return line;
    }
    // The order of the tests can't hide a choice: the rules have already refused --decode with
    // --prepare, --font or --text, and the check above refused font tables with --prepare.
    // --preview isn't a task; it changes what a task shows. "--font grande --text oi" ends as
    // Convert, since the text is handled as a picture.
    parsed.task = decode       ? Task::Decode
                  : prepare    ? Task::Prepare
                  : fontTables ? Task::Font
                               : Task::Convert;
    // An extra word is refused instead of ignored: in "--font grande foto.bmp" the message names
    // foto.bmp and points to --text.
    if (parsed.task == Task::Font && !inputs.empty()) {
        line.problem = "--font escreve as tabelas da fonte e não lê imagem: \"" + inputs[0] +
                       "\" sobra (para escrever sobre a imagem, use --text)";
        return line;
    }
    if (fontTables && parsed.frames) {
        line.problem = "--font sem --text escreve as tabelas da fonte; --frames é para os "
                       "quadros de uma animação";
        return line;
    }
    // Without --frames, an empty list stands for the start-up picture. An animation has no such
    // default, so its frames must be named.
    if (parsed.frames && inputs.empty()) {
        line.problem = "--frames: faltam os quadros (um GIF animado, várias imagens ou um "
                       "padrão como quadro%02d.png)";
        return line;
    }
    // Asked only when code will be written; a preview or a prepared GIF doesn't depend on whether
    // the chosen format can hold an animation.
    if (parsed.frames && parsed.task == Task::Convert && !parsed.preview) {
        if (auto problem = AnimationProblem(code, parsed.delta)) {
            line.problem = "--frames: " + *problem;
            return line;
        }
    }
    // With --frames several inputs are allowed beside --text. Otherwise the second input is the
    // first one too many, and it is the one named.
    if (parsed.font.text && inputs.size() > 1 && !parsed.frames) {
        line.problem = "--text escreve sobre uma imagem só: \"" + inputs[1] + "\" sobra";
        return line;
    }
    parsed.inputs = inputs;
    // Left empty without -o, which is not the same as "-". WriteResult sends both to standard
    // output, but the last check below accepts only the explicit "-" for a bitmap.
    if (!outputs.empty())
        parsed.output = outputs[0];

    // Only a plain conversion to code takes several pictures: "--decode a.txt b.txt" is refused,
    // naming b.txt. Font tables with inputs were refused above, so a task that is neither Decode
    // nor Prepare here is a conversion with --preview.
    if (inputs.size() > 1 && !parsed.frames) {
        // Each picture names its own tables; one name for them all would repeat every symbol.
        if (!code.name.empty())
            line.problem = "--name vale para uma imagem só: com várias, as tabelas de cada uma "
                           "levam o nome do seu arquivo";
        else if (parsed.preview || parsed.task != Task::Convert)
            line.problem = std::string(parsed.task == Task::Decode    ? "--decode"
                                       : parsed.task == Task::Prepare ? "--prepare"
                                                                      : "--preview") +
                           " lê um arquivo por vez: \"" + inputs[1] + "\" sobra";
        // The branches above may all pass, so the empty problem is what lets several pictures
        // through.
        if (!line.problem.empty())
            return line;
    }
    // Depends on the task, so it can't be a row in the rules table: with --decode, --name picks
    // the picture to read and goes well with --preview.
    if (!code.name.empty() && parsed.preview && parsed.task == Task::Convert) {
        line.problem = "--name e --preview não vão juntos";
        return line;
    }
    // Likewise limited to conversion, because "--decode --format raw --preview" is a valid way to
    // look at a binary.
    if (!formats.empty() && parsed.preview && parsed.task == Task::Convert) {
        line.problem = "--format e --preview não vão juntos";
        return line;
    }
    // The list is tested as well as the form: without a --format, the form holds its default,
    // which isn't raw, and a plain --decode must pass.
    if (!formats.empty() && parsed.task == Task::Decode && code.form != CodeForm::Raw) {
        line.problem = "--decode só leva --format raw, para um binário: os outros formatos ele "
                       "reconhece sozinho";
        return line;
    }

    // These two tasks have no start-up picture to fall back on and produce a bitmap, so both an
    // input and a destination are asked for. "--prepare foto.bmp" alone is refused for want of -o;
    // adding --preview makes it valid, since the result is then shown as text.
    if (parsed.task == Task::Decode || parsed.task == Task::Prepare) {
        const std::string task = parsed.task == Task::Decode ? "--decode" : "--prepare";
        // Text alone is a picture to prepare.
        if (parsed.inputs.empty() && !parsed.font.text)
            line.problem = task + ": falta o arquivo de " +
                           (parsed.task == Task::Decode ? "código" : "imagem");
        // A bitmap is no text for a terminal: it goes to standard output only when asked.
        else if (!parsed.output && !parsed.preview)
            line.problem = task + ": falta -o " + (parsed.frames ? "ANIMACAO.gif" : "IMAGEM.bmp") +
                           " (ou -o - para a saída padrão)";
    }
    // May still carry a problem from the block above. If it doesn't, the arguments are complete.
    return line;
}

} // namespace velabrin
