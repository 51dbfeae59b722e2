/*
 * oled.c - mostra num OLED de 128 x 64 (controlador SSD1306, ou SH1106 com -DSH1106) a imagem
 * convertida pelo Velabrin, com um ATmega328P (o do Arduino Uno, Nano e Pro Mini), só com a
 * avr-libc: sem o núcleo do Arduino.
 *
 * A imagem vem de imagem.h, escrito pelo Velabrin para o display:
 *     velabrin-convert --display ssd1306-128x64 --format arduino -o imagem.h foto.bmp
 *     velabrin-convert --display sh1106-128x64 --format arduino -o imagem.h foto.bmp
 * Compile com o avr-gcc (make firmware-avr-oled faz tudo e grava build/firmware/avr/oled.hex):
 *     avr-gcc -mmcu=atmega328p -std=c99 -Os -DF_CPU=8000000UL -I PASTA_DO_IMAGEM_H \
 *         -o oled.elf oled.c
 *     avr-gcc ... -DSH1106 ...            (para um módulo com SH1106, quase todos os de 1,3")
 *     avr-objcopy -O ihex -j .text -j .data oled.elf oled.hex
 *
 * LIGAÇÕES (o módulo OLED na interface SPI de 4 fios, "4-wire SPI", a de sete pinos):
 *
 *     ATmega328P (DIP)   Arduino   OLED (nome impresso no módulo)
 *     pino 14 PB0        D8        RES   (RST)          reset, ativo em 0
 *     pino 15 PB1        D9        CS                   seleção, ativa em 0
 *     pino 16 PB2        D10       DC    (D/C, A0)      0 comando, 1 dado
 *     pino 17 PB3        D11       D1    (SDA, MOSI)    dados em série
 *     pino 19 PB5        D13       D0    (SCK, CLK)     relógio dos dados
 *     pinos 7 e 20 VCC e AVCC      VCC                  3,3 V (veja abaixo)
 *     pinos 8 e 22 GND             GND                  terra
 *
 * - Os mesmos pinos do demo do LCD (demo.c): D1 e D0 estão no MOSI e no SCK do ATmega, e quem
 *   quiser pode trocar o envia abaixo pelo SPI de hardware.
 * - O controlador aceita de 1,65 V a 3,3 V na lógica. Muitos módulos trazem um regulador e
 *   aceitam 5 V no VCC, mas nem todos protegem as entradas: com um Uno ou Nano de 5 V, ponha um
 *   conversor de nível entre ele e o módulo, ou use uma placa de 3,3 V (o Pro Mini de 3,3 V e
 *   8 MHz).
 * - O reset não precisa de resistor: o controlador só quer RES em 0 por alguns microssegundos
 *   depois que a alimentação se firma, e o pulso que este programa dá é de 1 ms.
 * - A tensão alta do vidro vem do próprio controlador: a bomba de carga do SSD1306, que só liga
 *   com o comando 8D 14 (sem ele a tela fica apagada), ou o conversor do SH1106, ligado desde o
 *   reset.
 * - O SH1106 tem 132 colunas de memória e o vidro mostra as colunas 2 a 129: cada página da
 *   imagem vai para a coluna 2. Ele não tem os modos de endereçamento do SSD1306 (comandos 20h,
 *   21h e 22h): cada página é endereçada à parte, o que o SSD1306 também aceita.
 */

#ifndef F_CPU
#define F_CPU 8000000UL
#endif

#include "imagem.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/sleep.h>
#include <stdint.h>
#include <util/delay.h>

/* Os pinos do OLED, todos no PORTB. */
#define OLED_RES PB0
#define OLED_CS PB1
#define OLED_DC PB2
#define OLED_D1 PB3
#define OLED_D0 PB5

#define LARGURA 128
#define PAGINAS 8 /* de 8 linhas cada */

/* Um imagem.h escrito para outro display não compila aqui. */
typedef char imagem_de_128_por_64[sizeof grafico == LARGURA * PAGINAS ? 1 : -1];

#ifdef SH1106
#define PRIMEIRA_COLUNA 2 /* a coluna da memória que o vidro mostra à esquerda */
#else
#define PRIMEIRA_COLUNA 0
#endif

/*
 * Erros que um autor de firmware comete, compilados de propósito para provar que os testes os
 * apanham: PAGINAS_INVERTIDAS manda as páginas da imagem de baixo para cima; SEM_DESLOCAMENTO
 * esquece que o SH1106 começa na coluna 2.
 */
#ifdef PAGINAS_INVERTIDAS
#define PAGINA_DA_IMAGEM(p) (PAGINAS - 1 - (p))
#else
#define PAGINA_DA_IMAGEM(p) (p)
#endif
#ifdef SEM_DESLOCAMENTO
#undef PRIMEIRA_COLUNA
#define PRIMEIRA_COLUNA 0
#endif

enum { COMANDO = 0, DADO = 1 };

/*
 * Manda um byte. O controlador lê D1 na subida de D0, do bit 7 ao bit 0, e olha DC junto com o
 * último bit: 0 faz do byte um comando (ou o argumento de um), 1 um dado para a memória. CS fica
 * em 0 do começo ao fim: o controlador não precisa dele entre os bytes. Cada pino muda sozinho
 * (SBI e CBI), para que D1 nunca mude junto com a subida de D0.
 */
static void envia(uint8_t byte, uint8_t dado) {
    if (dado)
        PORTB |= _BV(OLED_DC);
    else
        PORTB &= (uint8_t)~_BV(OLED_DC);
    for (uint8_t bit = 0x80; bit != 0; bit >>= 1) {
        if (byte & bit)
            PORTB |= _BV(OLED_D1);
        else
            PORTB &= (uint8_t)~_BV(OLED_D1);
        PORTB |= _BV(OLED_D0);
        PORTB &= (uint8_t)~_BV(OLED_D0);
    }
}

/*
 * A configuração do vidro de 128 x 64, comandos e argumentos em seguida. A1 e C8 viram a imagem
 * para o lado em que os módulos montam o vidro; sem eles ela sai espelhada e de cabeça para baixo.
 */
static const uint8_t configuracao[] PROGMEM = {
    0xAE,       /* tela desligada enquanto se configura */
    0xD5, 0x80, /* relógio: o valor do reset */
    0xA8, 0x3F, /* 64 linhas */
    0xD3, 0x00, /* sem deslocamento vertical */
    0x40,       /* a linha 0 da memória no alto do vidro */
#ifdef SH1106
    0xAD, 0x8B, /* conversor DC-DC ligado */
#else
    0x8D, 0x14, /* bomba de carga ligada */
    0x20, 0x00, /* endereçamento horizontal: depois da coluna 127, a página seguinte */
    0x21, 0, LARGURA - 1, /* colunas 0 a 127 */
    0x22, 0, PAGINAS - 1, /* páginas 0 a 7 */
#endif
    0xA1,       /* coluna 0 à esquerda */
    0xC8,       /* linha 0 em cima */
    0xDA, 0x12, /* ligação das linhas do vidro de 64 */
    0x81, 0x80, /* contraste */
    0xD9, 0x22, /* pré-carga: o valor do reset */
    0xDB, 0x20, /* VCOMH */
    0xA4,       /* mostra a memória */
    0xA6,       /* bit 1 = pixel aceso */
    0xAF,       /* tela ligada */
};

int main(void) {
    /* RES em 0 (controlador em reset), CS em 0 (selecionado); depois os cinco pinos viram
       saídas. */
    PORTB = 0;
    DDRB = _BV(OLED_RES) | _BV(OLED_CS) | _BV(OLED_DC) | _BV(OLED_D1) | _BV(OLED_D0);

    /* Reset: sem esse pulso o controlador começa com registradores ao acaso. */
    _delay_ms(1);
    PORTB |= _BV(OLED_RES);

    for (uint8_t i = 0; i < sizeof configuracao; ++i)
        envia(pgm_read_byte(&configuracao[i]), COMANDO);

    /* A imagem, página por página de 8 linhas, de cima para baixo. */
    for (uint8_t pagina = 0; pagina < PAGINAS; ++pagina) {
#ifdef SH1106
        /* No modo de páginas, o único do SH1106, cada página começa pelo seu endereço; no
           horizontal, o SSD1306 passa sozinho da coluna 127 à página seguinte. */
        envia(0xB0 | pagina, COMANDO);
        envia(0x00 | (PRIMEIRA_COLUNA & 0x0F), COMANDO);
        envia(0x10 | (PRIMEIRA_COLUNA >> 4), COMANDO);
#endif
        const uint8_t *linha = &grafico[(uint16_t)PAGINA_DA_IMAGEM(pagina) * LARGURA];
        for (uint8_t coluna = 0; coluna < LARGURA; ++coluna)
            envia(pgm_read_byte(&linha[coluna]), DADO);
    }

    /* Pronto: a imagem fica na memória do controlador, que a mostra sozinho. O ATmega dorme para
       sempre (power-down sem interrupções; os pinos ficam como estão), e o simulador, o simavr,
       entende esse sono como o fim do programa. */
    set_sleep_mode(SLEEP_MODE_PWR_DOWN);
    cli();
    sleep_enable();
    sleep_cpu();
    for (;;) {
    }
}
