/*
 * animacao.c - mostra no LCD gráfico 84 x 48 (LPH7XXX, controlador PCD8544) uma animação
 * convertida pelo Velabrin, quadro a quadro, cada um pelo tempo que a animação pede, e de novo
 * do começo depois do último, com um ATmega328P, só com a avr-libc.
 *
 * Os quadros vêm de animacao.h, escrito pelo Velabrin:
 *     velabrin-convert --frames anim.gif --format arduino -o animacao.h
 * ou, como uma série de mudanças (--delta), que ocupa bem menos flash quando os quadros mudam
 * pouco, compilado com -DMUDANCAS:
 *     velabrin-convert --frames anim.gif --format arduino --delta -o animacao.h
 * Compile como o demo.c (make firmware-avr ANIMATION=anim.gif [DELTA=1] faz tudo, roda no simavr
 * e grava build/firmware/avr/animacao.hex):
 *     avr-gcc -mmcu=atmega328p -std=c99 -Os -DF_CPU=8000000UL -I PASTA_DO_ANIMACAO_H \
 *         -o animacao.elf animacao.c
 *
 * LIGAÇÕES: as do demo.c (o LCD em PB0 RES, PB1 SCE, PB2 D/C, PB3 SDIN e PB5 SCLK, com o
 * resistor de 10 kΩ entre RES e GND, tudo em 3,3 V), e mais:
 *     pino 18 PB4 (D12 no Arduino): um pulso no fim de cada quadro. O simulador mede por ele os
 *     tempos, e um osciloscópio também pode; o pino fica livre de outro uso.
 * F_CPU precisa ser o relógio de verdade (8 MHz no Pro Mini de 3,3 V; 16 MHz num Uno): as pausas
 * entre os quadros contam nele.
 */

#ifndef F_CPU
#define F_CPU 8000000UL
#endif

#include "animacao.h"

#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>
#include <util/delay.h>

#define LCD_RES PB0
#define LCD_SCE PB1
#define LCD_DC PB2
#define LCD_SDIN PB3
#define MARCA PB4
#define LCD_SCLK PB5

enum { COMANDO = 0, DADO = 1, COLUNAS_LCD = 84, BANCOS_LCD = 6, BYTES_LCD = 504 };

/* Manda um byte ao LCD, do bit 7 ao bit 0, como no demo.c. */
static void envia_byte(uint8_t byte, uint8_t dado) {
    if (dado)
        PORTB |= _BV(LCD_DC);
    else
        PORTB &= (uint8_t)~_BV(LCD_DC);
    PORTB &= (uint8_t)~_BV(LCD_SCE);
    for (uint8_t bit = 0x80; bit != 0; bit >>= 1) {
        if (byte & bit)
            PORTB |= _BV(LCD_SDIN);
        else
            PORTB &= (uint8_t)~_BV(LCD_SDIN);
        PORTB |= _BV(LCD_SCLK);
        PORTB &= (uint8_t)~_BV(LCD_SCLK);
    }
    PORTB |= _BV(LCD_SCE);
}

static void endereco(uint8_t coluna, uint8_t banco) {
    envia_byte(0x40 | banco, COMANDO);
    envia_byte(0x80 | coluna, COMANDO);
}

/* O tempo do quadro em milissegundos: uint16_t, ou uint32_t quando algum passa de 65535. */
static uint32_t atraso(uint16_t quadro) {
    if (sizeof animacao_atrasos[0] == 4)
        return pgm_read_dword(&animacao_atrasos[quadro]);
    return pgm_read_word(&animacao_atrasos[quadro]);
}

/* _delay_ms quer uma constante: um milissegundo de cada vez. */
static void espera(uint32_t ms) {
    while (ms-- != 0)
        _delay_ms(1);
}

/* O pulso em PB4 que diz "este quadro acabou". */
static void marca_fim(void) {
    PORTB |= _BV(MARCA);
    PORTB &= (uint8_t)~_BV(MARCA);
}

#ifdef MUDANCAS
static uint16_t posicao;

static uint8_t le_mudanca(void) {
    return pgm_read_byte(&animacao_mudancas[posicao++]);
}

/* Um passo: corridas de LINHA, COLUNA, QUANTOS e os bytes, até o 0xFF. */
static void aplica_passo(void) {
    for (uint8_t linha = le_mudanca(); linha != 0xFF; linha = le_mudanca()) {
        const uint8_t coluna = le_mudanca();
        endereco(coluna, linha);
        for (uint8_t quantos = le_mudanca(); quantos != 0; --quantos)
            envia_byte(le_mudanca(), DADO);
    }
}
#endif

int main(void) {
    PORTB = _BV(LCD_SCE);
    DDRB = _BV(LCD_RES) | _BV(LCD_SCE) | _BV(LCD_DC) | _BV(LCD_SDIN) | _BV(LCD_SCLK) | _BV(MARCA);
    _delay_ms(1);
    PORTB |= _BV(LCD_RES);

    /* A configuração do LCD do demo.c. */
    envia_byte(0x21, COMANDO);
    envia_byte(0xB8, COMANDO);
    envia_byte(0x04, COMANDO);
    envia_byte(0x13, COMANDO);
    envia_byte(0x20, COMANDO);
    envia_byte(0x0C, COMANDO);

#ifdef MUDANCAS
    /* O primeiro quadro são os 504 primeiros bytes da série; cada passo leva ao quadro
       seguinte, e o último de volta ao primeiro, depois do qual a leitura recomeça no passo que
       vem logo após os 504 bytes. */
    endereco(0, 0);
    for (posicao = 0; posicao < BYTES_LCD;)
        envia_byte(le_mudanca(), DADO);
    for (uint16_t quadro = 0;;) {
        espera(atraso(quadro));
        marca_fim();
        if (++quadro == ANIMACAO_QUADROS)
            quadro = 0;
        aplica_passo();
        if (quadro == 0)
            posicao = BYTES_LCD;
    }
#else
    for (uint16_t quadro = 0;;) {
        /* Com o endereço horizontal o LCD passa sozinho à coluna seguinte e, depois da 83, ao
           banco seguinte: os 504 bytes do quadro de uma vez. */
        endereco(0, 0);
        for (uint16_t i = 0; i < BYTES_LCD; ++i)
            envia_byte(pgm_read_byte(&animacao[quadro][i]), DADO);
        espera(atraso(quadro));
        marca_fim();
        if (++quadro == ANIMACAO_QUADROS)
            quadro = 0;
    }
#endif
}
