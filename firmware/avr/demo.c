/*
 * demo.c - mostra no LCD gráfico 84 x 48 (LPH7XXX, controlador PCD8544) a imagem convertida
 * pelo Velabrin, ou um texto na fonte pequena, com um ATmega328P (o do Arduino Uno, Nano e Pro
 * Mini), só com a avr-libc: sem o núcleo do Arduino.
 *
 * A imagem vem de imagem.h, escrito pelo Velabrin:
 *     velabrin-convert --format arduino -o imagem.h foto.bmp
 * Compile com o avr-gcc (make firmware-avr faz tudo e grava build/firmware/avr/demo.hex):
 *     avr-gcc -mmcu=atmega328p -std=c99 -Os -DF_CPU=8000000UL -I PASTA_DO_IMAGEM_H \
 *         -o demo.elf demo.c
 *     avr-objcopy -O ihex -j .text -j .data demo.elf demo.hex
 * Com -DTEXTO, escreve a frase de texto.h com a fonte de fonte.h (make firmware-avr TEXT=...
 * grava build/firmware/avr/texto.hex):
 *     velabrin-convert --font --format arduino -o fonte.h
 *     sh firmware/texto.sh c "Olá, ação!" > texto.h
 *
 * LIGAÇÕES (o ATmega328P e o LCD, os dois em 3,3 V):
 *
 *     ATmega328P (DIP)   Arduino   LCD (nome impresso na placa do LCD)
 *     pino 14 PB0        D8        RES   (RST)         reset, ativo em 0
 *     pino 15 PB1        D9        SCE   (CE ou CS)    seleção, ativa em 0
 *     pino 16 PB2        D10       D/C   (DC)          0 comando, 1 dado
 *     pino 17 PB3        D11       SDIN  (DIN, MOSI)   dados em série
 *     pino 19 PB5        D13       SCLK  (CLK)         relógio dos dados
 *     pinos 7 e 20 VCC e AVCC      VDD   (VCC)         3,3 V
 *     pinos 8 e 22 GND             GND                 terra
 *     RES --- resistor de 10 kΩ --- GND                segura o reset
 *
 * - SDIN e SCLK estão nos pinos MOSI e SCK do SPI do ATmega: a mesma placa serve a quem
 *   trocar o envia_byte abaixo pelo SPI de hardware. PB4 (MISO) fica livre.
 * - O resistor de 10 kΩ entre RES e GND mantém o LCD em reset enquanto o ATmega ainda não
 *   manda no pino: no reset e no tempo de partida (65 ms com os fusíveis de fábrica, e mais
 *   o bootloader num Arduino) todos os pinos são entradas e RES ficaria solto, e o LCD quer
 *   RES em 0 até 30 ms depois que a alimentação sobe (folha de dados do PCD8544).
 * - O LCD aceita de 2,7 V a 3,3 V nas entradas. Um Arduino Uno ou Nano roda a 5 V: ponha um
 *   conversor de nível (um 74HC4050, por exemplo) entre ele e o LCD, ou use uma placa de
 *   3,3 V (o Pro Mini de 3,3 V e 8 MHz). Um capacitor de 100 nF entre VCC e GND, perto do
 *   ATmega, evita reinícios.
 * - O relógio não importa para o LCD: F_CPU só mede a pausa do reset, que precisa de 100 ns
 *   e tem 1 ms a 8 MHz. Num relógio mais lento (1 MHz com os fusíveis de fábrica) ela só
 *   fica mais longa; a 16 MHz, 0,5 ms.
 * - O LCD gera sozinho a tensão alta do vidro (Vop, escolhida por comando mais abaixo). O LCD
 *   sem placa precisa de um capacitor (cerca de 1 a 10 µF) entre o pino VOUT e o GND; as
 *   placas prontas já o trazem. A luz de fundo (LED ou BL) não depende do ATmega: ligue-a ao
 *   3,3 V por um resistor (cerca de 330 Ω), ou deixe-a desligada.
 */

#ifndef F_CPU
#define F_CPU 8000000UL
#endif

#ifdef TEXTO
#include "fonte.h"
#include "texto.h"
#else
#include "imagem.h"
#endif

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/sleep.h>
#include <stdint.h>
#include <util/delay.h>

/* Os pinos do LCD, todos no PORTB. */
#define LCD_RES PB0
#define LCD_SCE PB1
#define LCD_DC PB2
#define LCD_SDIN PB3
#define LCD_SCLK PB5

/*
 * A imagem e a fonte ficam na flash (PROGMEM) e só se lêem com pgm_read_byte: no AVR,
 * grafico[i] lê a RAM no mesmo endereço, e o LCD mostraria lixo. LER_DA_RAM compila o demo com
 * esse erro, de propósito, para provar que os testes o apanham.
 */
#ifdef LER_DA_RAM
#define LE_DA_FLASH(tabela, i) ((tabela)[i])
#else
#define LE_DA_FLASH(tabela, i) pgm_read_byte(&(tabela)[i])
#endif

enum { COMANDO = 0, DADO = 1 };

/*
 * Manda um byte ao LCD. O LCD lê SDIN na subida de SCLK, do bit 7 ao bit 0, e olha D/C junto
 * com o último bit: D/C em 0 faz do byte um comando, em 1 um dado para a tela. Cada pino muda
 * sozinho (SBI e CBI), para que SDIN nunca mude junto com a subida de SCLK.
 */
static void envia_byte(uint8_t byte, uint8_t dado) {
    if (dado)
        PORTB |= _BV(LCD_DC);
    else
        PORTB &= (uint8_t)~_BV(LCD_DC);
    PORTB &= (uint8_t)~_BV(LCD_SCE); /* seleciona o LCD */
    for (uint8_t bit = 0x80; bit != 0; bit >>= 1) {
        if (byte & bit)
            PORTB |= _BV(LCD_SDIN);
        else
            PORTB &= (uint8_t)~_BV(LCD_SDIN);
        PORTB |= _BV(LCD_SCLK); /* subida: o LCD guarda o bit */
        PORTB &= (uint8_t)~_BV(LCD_SCLK);
    }
    PORTB |= _BV(LCD_SCE); /* fim do byte: solta o LCD */
}

#ifdef TEXTO
enum { COLUNAS_LCD = 84, BANCOS_LCD = 6 };
/* A fonte pequena tem largura fixa e um banco de altura: o glifo i são as colunas do byte
   i * COLUNAS_DO_GLIFO em diante. */
enum { COLUNAS_DO_GLIFO = sizeof fonte / (sizeof fonte_codigos / sizeof fonte_codigos[0]) };

/* Põe o endereço do LCD no começo do banco (X = 0). */
static void comeca_linha(uint8_t banco) {
    envia_byte(0x40 | banco, COMANDO);
    envia_byte(0x80, COMANDO);
}

/*
 * Cada linha do texto é um banco do LCD; "\n" passa ao banco seguinte. O que passa da direita ou
 * de baixo fica de fora, como no --text do velabrin-convert: o LCD levaria o resto para o começo
 * do banco seguinte. Um caractere que a fonte não tem não ocupa lugar.
 */
static void escreve_texto(const char *texto) {
    /* Depois do reset a memória do LCD tem lixo: os 504 bytes em branco primeiro. */
    comeca_linha(0);
    for (uint16_t i = 0; i < COLUNAS_LCD * BANCOS_LCD; ++i)
        envia_byte(0, DADO);
    comeca_linha(0);
    uint8_t banco = 0, livre = COLUNAS_LCD;
    while (*texto != '\0') {
        if (*texto == '\n') {
            ++texto;
            if (++banco == BANCOS_LCD)
                return;
            comeca_linha(banco);
            livre = COLUNAS_LCD;
            continue;
        }
        const int glifo = fonte_glifo(&texto);
        if (glifo < 0 || livre < COLUNAS_DO_GLIFO)
            continue;
        livre -= COLUNAS_DO_GLIFO;
        const uint16_t inicio = (uint16_t)glifo * COLUNAS_DO_GLIFO;
        for (uint8_t coluna = 0; coluna < COLUNAS_DO_GLIFO; ++coluna)
            envia_byte(LE_DA_FLASH(fonte, inicio + coluna), DADO);
    }
}
#endif

int main(void) {
    /* RES em 0 (LCD em reset), SCE em 1 (solto); depois os cinco pinos viram saídas. */
    PORTB = _BV(LCD_SCE);
    DDRB = _BV(LCD_RES) | _BV(LCD_SCE) | _BV(LCD_DC) | _BV(LCD_SDIN) | _BV(LCD_SCLK);

    /* Reset do LCD: sem esse pulso ele começa com registradores ao acaso. */
    _delay_ms(1);
    PORTB |= _BV(LCD_RES);

    /* Configuração do LCD (comandos do PCD8544), a mesma do demo do PIC: */
    envia_byte(0x21, COMANDO); /* function set: liga (PD = 0), endereço horizontal (V = 0),
                                  comandos estendidos (H = 1) */
    envia_byte(0xB8, COMANDO); /* Vop = 0x38: contraste. Imagem fraca, aumente; fundo escuro,
                                  diminua (0xB0 a 0xC8) */
    envia_byte(0x04, COMANDO); /* coeficiente de temperatura 0 */
    envia_byte(0x13, COMANDO); /* bias 1:48, o indicado para as 48 linhas */
    envia_byte(0x20, COMANDO); /* function set: comandos básicos (H = 0) */
    envia_byte(0x0C, COMANDO); /* display control: modo normal (bit 1 = preto) */

#ifdef TEXTO
    escreve_texto(texto);
#else
    /* A imagem: do canto de cima, X = 0 e Y = 0, os 504 bytes seguidos. Com o endereço
       horizontal o LCD passa sozinho à coluna seguinte e, depois da coluna 83, ao banco
       seguinte. */
    envia_byte(0x40, COMANDO);
    envia_byte(0x80, COMANDO);
    for (uint16_t i = 0; i < sizeof grafico; ++i)
        envia_byte(LE_DA_FLASH(grafico, i), DADO);
#endif

    /* Pronto: a imagem fica na memória do LCD, que a mostra sozinho. O ATmega dorme para
       sempre (power-down sem interrupções; os pinos ficam como estão), e o simulador, o simavr,
       entende esse sono como o fim do programa. */
    set_sleep_mode(SLEEP_MODE_PWR_DOWN);
    cli();
    sleep_enable();
    sleep_cpu();
    for (;;) {
    }
}
