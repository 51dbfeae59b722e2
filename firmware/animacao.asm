;==============================================================================
; animacao.asm - mostra no LCD gráfico 84 x 48 (LPH7XXX, controlador PCD8544)
; uma animação convertida pelo Velabrin, quadro a quadro, cada um pelo tempo
; que a animação pede, e de novo do começo depois do último, com um
; PIC16F877A.
;
; As tabelas vêm de animacao.inc, escrito pelo Velabrin:
;     velabrin-convert --frames anim.gif --asm -o animacao.inc
;     gpasm animacao.asm
; ou, com a animação como uma série de mudanças (--delta), que ocupa bem menos
; memória quando os quadros mudam pouco:
;     velabrin-convert --frames anim.gif --asm --delta -o animacao.inc
;     gpasm -D MUDANCAS animacao.asm
; "make firmware ANIMATION=anim.gif [DELTA=1]" faz tudo, roda no gpsim e
; grava build/firmware/animacao.hex.
;
; Dez quadros de 504 bytes não cabem nas 2048 palavras do PIC16F628A do
; demo.asm: o 16F877A tem 8192 (quatro páginas de 2048), e as mesmas
; ligações no PORTB.
;
; LIGAÇÕES (o PIC e o LCD, os dois em 3,3 V):
;
;     PIC16F877A (DIP-40)     LCD (nome impresso na placa do LCD)
;     pino 33 RB0  ---------  RES   (RST em algumas placas)  reset, ativo em 0
;     pino 34 RB1  ---------  SCE   (CE ou CS)               seleção, ativa em 0
;     pino 35 RB2  ---------  D/C   (DC)                     0 comando, 1 dado
;     pino 36 RB3  ---------  SDIN  (DIN ou MOSI)            dados em série
;     pino 37 RB4  ---------  SCLK  (CLK)                    relógio dos dados
;     pinos 11 e 32 VDD  ---  VDD   (VCC)                    3,3 V
;     pinos 12 e 31 VSS  ---  GND                            terra
;     RES --- resistor de 10 kΩ --- GND                       segura o reset
;     pino 38 RB5: um pulso no fim de cada quadro (livre; o simulador mede
;                  por ele os tempos, e um osciloscópio também pode)
;     pinos 13 e 14 OSC1 e OSC2: cristal de 4 MHz, cada ponta com um
;                  capacitor de 22 pF ao GND
;     pino 1 MCLR --- resistor de 10 kΩ --- VDD
;
; - O cristal de 4 MHz faz de cada instrução um microssegundo: as pausas
;   entre os quadros contam nele. Outro cristal muda todos os tempos na
;   mesma proporção.
; - O resto é como no demo.asm, que explica cada ligação: o resistor entre
;   RES e GND segura o LCD em reset enquanto o PIC parte (PWRTE), os dois em
;   3,3 V, o capacitor de 100 nF perto do PIC, o de VOUT no LCD sem placa e a
;   luz de fundo ligada ao 3,3 V.
; - RB3 é o pino da gravação em baixa tensão: a configuração desliga o LVP
;   para que ele seja um pino comum. RB6 e RB7 são os do gravador.
;==============================================================================

        LIST    P=16F877A
        #include <p16f877a.inc>
        ERRORLEVEL -302         ; "não está no banco 0" depois de BANKSEL
        ERRORLEVEL -306         ; "atravessa página": o PAGESEL cuida disso

; Cristal (XT), sem watchdog, LVP desligado (RB3 é do LCD).
        __CONFIG _XT_OSC & _WDT_OFF & _PWRTE_ON & _BOREN_OFF & _LVP_OFF & _CPD_OFF & _WRT_OFF & _DEBUG_OFF & _CP_OFF

#define LCD_RES     PORTB,0
#define LCD_SCE     PORTB,1
#define LCD_DC      PORTB,2
#define LCD_SDIN    PORTB,3
#define LCD_SCLK    PORTB,4
#define MARCA       PORTB,5

COLUNAS_LCD     EQU     .84
BANCOS_LCD      EQU     .6

; Os nomes que as tabelas de animacao.inc lêem: "quadro", "banco", "coluna",
; "salto_alto" e "salto_baixo" (para a conta do salto) e, com as mudanças,
; "posicao_alta" e "posicao_baixa".
        CBLOCK  0x20
            coluna          ; coluna desenhada agora, 0 a 83
            banco           ; banco desenhado agora, 0 a 5
            quadro          ; quadro mostrado agora, 0 a ANIMACAO_QUADROS - 1
            salto_alto
            salto_baixo
            posicao_alta    ; com MUDANCAS, o byte lido da série
            posicao_baixa
            dado            ; byte sendo enviado ao LCD
            bits            ; quantos bits do byte ainda faltam
            espera          ; contador das pausas
            ms_alto         ; milissegundos que ainda faltam no quadro
            ms_baixo
            conta           ; bytes que ainda faltam na corrida
            voltas          ; vezes que a animação recomeçou: o simulador
                            ; para na primeira, e um programa pode olhá-la
        ENDC

        ORG     0x000
        GOTO    inicio

;------------------------------------------------------------------------------
; envia_comando / envia_dado: mandam ao LCD o byte que está em W, do bit 7 ao
; bit 0, como no demo.asm.
;------------------------------------------------------------------------------
envia_comando
        BCF     LCD_DC
        GOTO    envia_byte
envia_dado
        BSF     LCD_DC
envia_byte
        MOVWF   dado
        MOVLW   .8
        MOVWF   bits
        BCF     LCD_SCE         ; seleciona o LCD
proximo_bit
        BCF     LCD_SDIN
        RLF     dado,F          ; o bit 7 vai para o carry (STATUS,C)
        BTFSC   STATUS,C
        BSF     LCD_SDIN
        BSF     LCD_SCLK        ; subida: o LCD guarda o bit
        BCF     LCD_SCLK
        DECFSZ  bits,F
        GOTO    proximo_bit
        BSF     LCD_SCE         ; fim do byte: solta o LCD
        RETURN

;------------------------------------------------------------------------------
; CHAMA: chama uma rotina de animacao.inc, que pode estar em qualquer página
; das quatro, e volta o PCLATH para esta página: o CALL e o GOTO levam os
; bits 3 e 4 do PCLATH, e a rotina os deixa na página dela.
;------------------------------------------------------------------------------
CHAMA   MACRO   rotina
        PAGESEL rotina
        CALL    rotina
        PAGESEL $
        ENDM

;------------------------------------------------------------------------------
; Início
;------------------------------------------------------------------------------
inicio
        MOVLW   b'00000010'     ; RES em 0 (LCD em reset), SCE em 1 (solto)
        MOVWF   PORTB
        MOVLW   b'11000000'     ; RB0 a RB5 saídas; RB6 e RB7, do gravador,
        BANKSEL TRISB           ; entradas
        MOVWF   TRISB
        BANKSEL PORTB

        ; Reset do LCD: RES fica em 0 por quase 1 ms e volta a 1.
        CLRF    espera
pausa_reset
        DECFSZ  espera,F
        GOTO    pausa_reset
        BSF     LCD_RES

        ; Configuração do LCD, a mesma do demo.asm.
        MOVLW   0x21            ; function set: liga, endereço horizontal, H = 1
        CALL    envia_comando
        MOVLW   0xB8            ; Vop = 0x38: contraste
        CALL    envia_comando
        MOVLW   0x04            ; coeficiente de temperatura 0
        CALL    envia_comando
        MOVLW   0x13            ; bias 1:48
        CALL    envia_comando
        MOVLW   0x20            ; function set: comandos básicos (H = 0)
        CALL    envia_comando
        MOVLW   0x0C            ; display control: modo normal
        CALL    envia_comando

        CLRF    quadro
        CLRF    voltas

#ifndef MUDANCAS
;------------------------------------------------------------------------------
; O laço: desenha o quadro, espera o tempo dele, marca o fim e passa ao
; seguinte; depois do último, o primeiro de novo.
;------------------------------------------------------------------------------
proximo_quadro
        CALL    desenha_quadro
        CALL    espera_atraso
        CALL    marca_fim
fim_do_quadro
        CALL    passa_quadro
        GOTO    proximo_quadro

; O quadro "quadro": seis bancos de 84 colunas, cada byte da tabela do banco.
desenha_quadro
        CLRF    banco
banco_seguinte
        MOVF    banco,W
        IORLW   0x40            ; Y = banco
        CALL    envia_comando
        MOVLW   0x80            ; X = 0
        CALL    envia_comando
        CLRF    coluna
coluna_seguinte
        CHAMA   animacao        ; W = o byte de (quadro, banco, coluna)
        CALL    envia_dado
        INCF    coluna,F
        MOVF    coluna,W
        XORLW   COLUNAS_LCD
        BTFSS   STATUS,Z
        GOTO    coluna_seguinte
        INCF    banco,F
        MOVF    banco,W
        XORLW   BANCOS_LCD
        BTFSS   STATUS,Z
        GOTO    banco_seguinte
        RETURN

#else
;------------------------------------------------------------------------------
; O laço com as mudanças: o primeiro quadro são os 504 primeiros bytes da
; série; cada passo seguinte leva do quadro mostrado ao próximo, e o último
; passo volta ao primeiro quadro. Então a leitura recomeça no passo que vem
; logo depois dos 504 bytes, o que leva ao segundo quadro.
;------------------------------------------------------------------------------
        CLRF    posicao_alta
        CLRF    posicao_baixa
        CALL    desenha_primeiro
quadro_mostrado
        CALL    espera_atraso
        CALL    marca_fim
fim_do_quadro
        CALL    passa_quadro
        CALL    aplica_passo
        MOVF    quadro,F        ; o passo de volta ao primeiro quadro?
        BTFSS   STATUS,Z
        GOTO    quadro_mostrado
        MOVLW   HIGH (BANCOS_LCD * COLUNAS_LCD)
        MOVWF   posicao_alta
        MOVLW   LOW (BANCOS_LCD * COLUNAS_LCD)
        MOVWF   posicao_baixa
        GOTO    quadro_mostrado

; Os 504 bytes do primeiro quadro, de X = 0 e Y = 0: com o endereço horizontal
; o LCD passa sozinho à coluna seguinte e, depois da 83, ao banco seguinte.
desenha_primeiro
        MOVLW   0x40
        CALL    envia_comando
        MOVLW   0x80
        CALL    envia_comando
        MOVLW   BANCOS_LCD
        MOVWF   banco
primeiro_banco
        MOVLW   COLUNAS_LCD
        MOVWF   coluna
primeira_coluna
        CALL    le_mudanca
        CALL    envia_dado
        DECFSZ  coluna,F
        GOTO    primeira_coluna
        DECFSZ  banco,F
        GOTO    primeiro_banco
        RETURN

; Um passo: corridas de LINHA, COLUNA, QUANTOS e os bytes, até o 0xFF.
aplica_passo
        CALL    le_mudanca      ; W = LINHA, ou 0xFF no fim do passo
        XORLW   0xFF
        BTFSC   STATUS,Z
        RETURN
        XORLW   0xFF            ; de volta à LINHA
        IORLW   0x40            ; Y = linha
        CALL    envia_comando
        CALL    le_mudanca
        IORLW   0x80            ; X = coluna
        CALL    envia_comando
        CALL    le_mudanca
        MOVWF   conta
byte_da_corrida
        CALL    le_mudanca
        CALL    envia_dado
        DECFSZ  conta,F
        GOTO    byte_da_corrida
        GOTO    aplica_passo

; W = o byte da série na posição, e a posição avança.
le_mudanca
        CHAMA   animacao_le
        INCF    posicao_baixa,F
        BTFSC   STATUS,Z
        INCF    posicao_alta,F
        RETURN
#endif

;------------------------------------------------------------------------------
; espera_atraso: espera os milissegundos do quadro "quadro", das tabelas
; animacao_atraso_alto e animacao_atraso_baixo. Cada milissegundo são 1000
; ciclos de instrução (1 µs cada, com o cristal de 4 MHz), contados abaixo.
;------------------------------------------------------------------------------
espera_atraso
        CHAMA   animacao_atraso_alto
        MOVWF   ms_alto
        CHAMA   animacao_atraso_baixo
        MOVWF   ms_baixo
milissegundo
        MOVF    ms_alto,W       ; 1
        IORWF   ms_baixo,W      ; 1
        BTFSC   STATUS,Z        ; 2 (salta o RETURN)
        RETURN
        MOVLW   .247            ; 1
        MOVWF   espera          ; 1
pausa_ms
        NOP                     ; 247 x (1
        DECFSZ  espera,F        ;        + 1
        GOTO    pausa_ms        ;        + 2) - 1
        NOP                     ; 1
        MOVF    ms_baixo,W      ; 1: o byte baixo em 0 empresta do alto
        BTFSC   STATUS,Z        ; 1 ou 2
        DECF    ms_alto,F       ; 1 ou saltado
        DECF    ms_baixo,F      ; 1
        GOTO    milissegundo    ; 2: ao todo 4 + 2 + 987 + 1 + 4 + 2 = 1000

; "quadro" passa ao seguinte e, depois do último, volta a 0.
passa_quadro
        INCF    quadro,F
        MOVF    quadro,W
        XORLW   ANIMACAO_QUADROS
        BTFSS   STATUS,Z
        RETURN
        CLRF    quadro
        INCF    voltas,F
        RETURN

; O pulso em RB5 que diz "este quadro acabou".
marca_fim
        BSF     MARCA
        BCF     MARCA
        RETURN

        #include "animacao.inc"

        END
