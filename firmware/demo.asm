;==============================================================================
; demo.asm - mostra no LCD gráfico 84 x 48 (LPH7XXX, controlador PCD8544) a
; imagem convertida pelo Velabrin, com um PIC16F628A.
;
; Monte com o gpasm (gputils) ou o MPASM:
;     gpasm demo.asm                        tabelas comuns, de tabelas.inc
;     gpasm -D TABELAS_SEGURAS demo.asm     tabelas de --page-safe, de
;                                           tabelas_seguras.inc
; "make firmware" faz as duas coisas e grava build/firmware/demo.hex e
; build/firmware/demo_page_safe.hex.
;
; LIGAÇÕES (o PIC e o LCD, os dois em 3,3 V):
;
;     PIC16F628A              LCD (nome impresso na placa do LCD)
;     pino 6  RB0  ---------  RES   (RST em algumas placas)  reset, ativo em 0
;     pino 7  RB1  ---------  SCE   (CE ou CS)               seleção, ativa em 0
;     pino 8  RB2  ---------  D/C   (DC)                     0 comando, 1 dado
;     pino 9  RB3  ---------  SDIN  (DIN ou MOSI)            dados em série
;     pino 10 RB4  ---------  SCLK  (CLK)                    relógio dos dados
;     pino 14 VDD  ---------  VDD   (VCC)                    3,3 V
;     pino 5  VSS  ---------  GND                            terra
;     RES --- resistor de 10 kΩ --- GND                       segura o reset
;
; - O resistor de 10 kΩ entre RES e GND mantém o LCD em reset enquanto o PIC
;   ainda não manda no pino: no temporizador de partida (PWRTE, cerca de
;   72 ms) todos os pinos do PIC são entradas e RES ficaria solto, e o LCD
;   quer RES em 0 logo que a alimentação sobe (até 30 ms depois, pela folha
;   de dados do PCD8544); solto, ele pode partir com registradores ao acaso
;   ou travar. Com o pino já em saída, o PIC vence o resistor sem esforço.
; - Alimente os dois com 3,3 V: o LCD aceita de 2,7 V a 3,3 V, e um PIC a 5 V
;   mandaria 5 V às entradas do LCD. Um capacitor de 100 nF entre VDD e VSS,
;   perto do PIC, evita reinícios.
; - O pino 4 (MCLR) fica livre: a configuração abaixo liga o reset do PIC por
;   dentro, e o relógio é o oscilador interno de 4 MHz, sem cristal.
; - O LCD gera sozinho a tensão alta do vidro (Vop, escolhida por comando mais
;   abaixo). O LCD sem placa precisa de um capacitor (cerca de 1 a 10 µF)
;   entre o pino VOUT e o GND; as placas prontas já o trazem.
; - A luz de fundo (LED ou BL) não depende do PIC: ligue-a ao 3,3 V por um
;   resistor (cerca de 330 Ω), ou deixe-a desligada.
;==============================================================================

        LIST    P=16F628A
        #include <p16f628a.inc>
        ERRORLEVEL -302         ; o aviso "não está no banco 0" depois de
                                ; BANKSEL é esperado

; Oscilador interno sem saída de relógio, sem watchdog (ele reiniciaria o
; programa parado no fim), RA5 livre do MCLR e LVP desligado: assim RB4 é
; um pino comum e não o de gravação em baixa tensão.
        __CONFIG _INTOSC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _BOREN_OFF & _LVP_OFF & _CPD_OFF & _CP_OFF

; Os pinos do LCD, todos no PORTB.
#define LCD_RES     PORTB,0
#define LCD_SCE     PORTB,1
#define LCD_DC      PORTB,2
#define LCD_SDIN    PORTB,3
#define LCD_SCLK    PORTB,4

; Variáveis na RAM. As tabelas lêem "coluna": é o número da coluna (0 a 83)
; cujo byte elas devolvem em W.
        CBLOCK  0x20
            coluna          ; coluna desenhada agora, 0 a 83
            dado            ; byte sendo enviado ao LCD
            bits            ; quantos bits do byte ainda faltam
            espera          ; contador da pausa do reset
        ENDC

        ORG     0x000
        GOTO    inicio

;------------------------------------------------------------------------------
; envia_comando / envia_dado: mandam ao LCD o byte que está em W.
; O LCD lê SDIN na subida de SCLK, do bit 7 ao bit 0, e olha D/C junto com o
; último bit: D/C em 0 faz do byte um comando, em 1 um dado para a tela.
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
; CHAMA_TABELA: W = byte da coluna "coluna" da tabela dada.
; A tabela salta com ADDWF PCL,F, que só muda os 8 bits baixos do endereço;
; os bits altos vêm do PCLATH. Uma tabela comum não acerta o PCLATH sozinha,
; então quem chama põe nele a parte alta do endereço onde o salto cai:
; o ADDWF fica em tabela + 1, e o salto vai para tabela + 2 + coluna. Se a
; soma da parte baixa passar de 255, o salto cai no bloco de 256 palavras
; seguinte (o carry soma 1 ao PCLATH).
; As tabelas de --page-safe fazem essa conta sozinhas: basta o CALL.
;------------------------------------------------------------------------------
CHAMA_TABELA MACRO tabela
#ifndef TABELAS_SEGURAS
        MOVLW   HIGH (tabela + 2)
        MOVWF   PCLATH
        MOVLW   LOW (tabela + 2)
        ADDWF   coluna,W        ; só para saber se houve carry
        BTFSC   STATUS,C
        INCF    PCLATH,F
#endif
        CALL    tabela
        ENDM

;------------------------------------------------------------------------------
; DESENHA_BANCO: desenha um banco (oito linhas de pixels) inteiro.
; Põe o endereço do LCD no início do banco (Y = banco, X = 0) e manda os 84
; bytes da tabela; depois de cada dado o LCD passa sozinho para a coluna
; seguinte.
;------------------------------------------------------------------------------
DESENHA_BANCO MACRO banco, tabela
        LOCAL   proxima_coluna
        MOVLW   0x40 | banco    ; Y = banco
        CALL    envia_comando
        MOVLW   0x80            ; X = 0
        CALL    envia_comando
        CLRF    coluna
proxima_coluna
        CHAMA_TABELA tabela
        CALL    envia_dado
        INCF    coluna,F
        MOVF    coluna,W
        XORLW   .84             ; já foram as 84 colunas?
        BTFSS   STATUS,Z
        GOTO    proxima_coluna
        ENDM

;------------------------------------------------------------------------------
; Início
;------------------------------------------------------------------------------
inicio
        MOVLW   0x07            ; comparadores desligados: PORTA fica digital
        MOVWF   CMCON
        MOVLW   b'00000010'     ; RES em 0 (LCD em reset), SCE em 1 (solto)
        MOVWF   PORTB
        MOVLW   b'11100000'     ; RB0 a RB4 saídas; RB5 a RB7 entradas (RB6 e
        BANKSEL TRISB           ; RB7 são os pinos do gravador no circuito)
        MOVWF   TRISB
        BANKSEL PORTB

        ; Reset do LCD: RES fica em 0 por quase 1 ms e volta a 1. Sem esse
        ; pulso o LCD começa com registradores ao acaso.
        CLRF    espera
pausa_reset
        DECFSZ  espera,F
        GOTO    pausa_reset
        BSF     LCD_RES

        ; Configuração do LCD (comandos do PCD8544):
        MOVLW   0x21            ; function set: liga (PD = 0), endereço
        CALL    envia_comando   ; horizontal (V = 0), comandos estendidos (H = 1)
        MOVLW   0xB8            ; Vop = 0x38: contraste. Imagem fraca, aumente;
        CALL    envia_comando   ; fundo escuro, diminua (0xB0 a 0xC8)
        MOVLW   0x04            ; coeficiente de temperatura 0
        CALL    envia_comando
        MOVLW   0x13            ; bias 1:48, o indicado para as 48 linhas
        CALL    envia_comando
        MOVLW   0x20            ; function set: comandos básicos (H = 0)
        CALL    envia_comando
        MOVLW   0x0C            ; display control: modo normal (bit 1 = preto)
        CALL    envia_comando

        ; A imagem: seis bancos de 84 colunas.
        DESENHA_BANCO 0, desenho_1
        DESENHA_BANCO 1, desenho_2
        DESENHA_BANCO 2, desenho_3
        DESENHA_BANCO 3, desenho_4
        DESENHA_BANCO 4, desenho_5
        DESENHA_BANCO 5, desenho_6

; Pronto: a imagem fica na memória do LCD, que a mostra sozinho.
fim
        GOTO    fim

;------------------------------------------------------------------------------
; As tabelas do Velabrin (velabrin-convert --asm). Elas começam em 0x0D0 de
; propósito: assim atravessam os limites de 256 palavras (0x100 e 0x200), e
; o desenho só sai certo se o PCLATH estiver certo. Se o código crescer além
; de 0x0D0, mude ou tire este ORG. O 16F628A tem 2048 palavras (0x000 a
; 0x7FF): o CALL e o GOTO nunca precisam dos bits 3 e 4 do PCLATH, que as
; contas acima deixam em 0.
;------------------------------------------------------------------------------
        ORG     0x0D0
#ifdef TABELAS_SEGURAS
        #include "tabelas_seguras.inc"
#else
        #include "tabelas.inc"
#endif

        END
