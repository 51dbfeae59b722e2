/* Toca, como um firmware, a animação de velabrin-convert --frames --format stdint
 * incluída antes deste arquivo, e imprime cada quadro como velabrin-convert
 * --preview: "quadro K de N: ATRASO ms" e as linhas do vidro, # aceso e . apagado.
 * Com -DMUDANCAS, toca animacao_mudancas passo a passo e mostra também o quadro
 * a que o último passo volta. LARGURA e ALTURA dão o display; -DLINHAS=1 um
 * display de linhas (bit 7 à esquerda) em vez de bancos (bit 0 em cima).
 * Falhas de firmware que a prova tem de pegar: -DFALHA=1 aplica cada passo
 * sobre o primeiro quadro; -DFALHA=2 pula um quadro. */
#include <stdio.h>
#include <string.h>

#if LINHAS
#define BYTES_DA_LINHA ((LARGURA + 7) / 8)
#define BYTES (BYTES_DA_LINHA * ALTURA)
#else
#define BYTES_DA_LINHA LARGURA
#define BYTES (LARGURA * ((ALTURA + 7) / 8))
#endif

static void mostre(const uint8_t *quadro, unsigned k, unsigned long atraso) {
    int x, y;
    printf("quadro %u de %u: %lu ms\n", k, (unsigned)ANIMACAO_QUADROS, atraso);
    for (y = 0; y < ALTURA; ++y) {
        for (x = 0; x < LARGURA; ++x) {
#if LINHAS
            int aceso = quadro[y * BYTES_DA_LINHA + x / 8] >> (7 - x % 8) & 1;
#else
            int aceso = quadro[y / 8 * LARGURA + x] >> (y % 8) & 1;
#endif
            putchar(aceso ? '#' : '.');
        }
        putchar('\n');
    }
}

#ifdef MUDANCAS
static size_t passo(uint8_t *tela, size_t p) {
    while (animacao_mudancas[p] != 0xFF) {
        const size_t i = animacao_mudancas[p] * (size_t)BYTES_DA_LINHA + animacao_mudancas[p + 1];
        memcpy(tela + i, animacao_mudancas + p + 3, animacao_mudancas[p + 2]);
        p += 3u + animacao_mudancas[p + 2];
    }
    return p + 1;
}

int main(void) {
    static uint8_t tela[BYTES];
    size_t p = BYTES;
    unsigned k;
    memcpy(tela, animacao_mudancas, BYTES);
    mostre(tela, 1, animacao_atrasos[0]);
    for (k = 1; k <= ANIMACAO_QUADROS; ++k) {
#if FALHA == 1
        memcpy(tela, animacao_mudancas, BYTES);
#endif
        p = passo(tela, p);
#if FALHA == 2
        if (k == 1 && k < ANIMACAO_QUADROS) {
            p = passo(tela, p);
            ++k;
        }
#endif
        mostre(tela, k % ANIMACAO_QUADROS + 1, animacao_atrasos[k % ANIMACAO_QUADROS]);
    }
    return p == sizeof animacao_mudancas ? 0 : 1;
}
#else
int main(void) {
    unsigned k;
    for (k = 0; k < ANIMACAO_QUADROS; ++k) {
#if FALHA == 2
        if (k == 1)
            ++k;
#endif
        mostre(animacao[k], k + 1, animacao_atrasos[k]);
    }
    return 0;
}
#endif
