/*
 * Supplies the window with the mountings it offers and with the sentences it shows when a
 * combination of choices is refused. The mountings are a fixed table, while the sentences are
 * chosen by the kind of conflict, with sizes, limits and the suggested display's name filled in
 * from the shared constants and the display catalogue. Text and limits therefore change together.
 */
#include "display_choices.h"

#include "display_catalog.h"
#include "display_layout.h"
#include "display_tables.h"

namespace velabrin {

// Turned, then mirrored, as the core mounts them: a turn of 180° mirrored is one of the plain
// mirrorings, and 270° mirrored one of the 90° ones.
const std::array<MountingChoice, 8> kMountingChoices = {{
    {"0°", "Display montado como desenhado.", {0, false, false}},
    {"90°", "Display girado 90° no sentido horário.", {90, false, false}},
    {"180°", "Display girado 180° (de cabeça para baixo).", {180, false, false}},
    {"270°", "Display girado 270° no sentido horário (90° no anti-horário).", {270, false, false}},
    {"0° ↔", "Display espelhado: esquerda e direita trocadas.", {0, true, false}},
    {"0° ↕", "Display espelhado: em cima e embaixo trocados.", {0, false, true}},
    {"90° ↔",
     "Display girado 90° no sentido horário e espelhado, esquerda e direita trocadas (o mesmo "
     "que 270° espelhado em cima e embaixo).",
     {90, true, false}},
    {"90° ↕",
     "Display girado 90° no sentido horário e espelhado, em cima e embaixo trocados (o mesmo "
     "que 270° espelhado esquerda e direita).",
     {90, false, true}},
}};

// Only problem.conflict is read, and the default case gives a general sentence, so a kind of
// conflict without a case of its own still gets an answer.
QString ConflictReason(const RequestProblem &problem) {
    switch (problem.conflict) {
    case RequestConflict::QuarterTurnOfLayout: {
        // The lookup can come back without a display, so the result is tested before its name is
        // read.
        const auto pixelForPixel = DisplayNamed("pcd8544");
        // Each arg() fills the lowest-numbered marker still left, so the calls have to stay in the
        // order width, height, name.
        return QStringLiteral("O desenho de %1 × %2 do LCD não tem forma deitada: para girá-lo "
                              "90° ou 270°, escolha o display %3.")
            .arg(kDrawnWidth)
            .arg(kLayoutHeight)
            .arg(QString::fromUtf8(pixelForPixel ? pixelForPixel->name : ""));
    }
    case RequestConflict::TableTooLong:
        return QStringLiteral(
                   "Uma tabela em Assembler tem no máximo %1 valores, e as deste display "
                   "passam disso; marque Somente Código da Imagem ou escolha outra "
                   "forma.")
            .arg(kLargestAssemblerTable);
    case RequestConflict::FormNotForDisplay:
        return QStringLiteral("O framebuf do MicroPython não tem formato com o bit 7 em cima.");
    default:
        // The window's controls never ask for the other conflicts.
        return QStringLiteral("Esta escolha não combina com as outras.");
    }
}

} // namespace velabrin
