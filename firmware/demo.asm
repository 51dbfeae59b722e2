;==============================================================================
; demo.asm - mostra no LCD gráfico 84 x 48 (LPH7XXX, controlador PCD8544) a
; imagem convertida pelo Velabrin, ou um texto na fonte pequena, com um
; PIC16F628A.
;
; Monte com o gpasm (gputils) ou o MPASM:
;     gpasm demo.asm                        tabelas comuns, de tabelas.inc
;     gpasm -D TABELAS_SEGURAS demo.asm     tabelas de --page-safe, de
;                                           tabelas_seguras.inc
;     gpasm -D TEXTO demo.asm               o texto de texto.inc com a fonte
;                                           de fonte.inc (--font --asm
;                                           --page-safe)
; "make firmware" faz as duas primeiras e grava build/firmware/demo.hex e
; build/firmware/demo_page_safe.hex; "make firmware TEXT=..." faz a
; terceira e grava build/firmware/texto.hex.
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
            posicao         ; byte do texto lido agora
            codigo          ; o byte lido, depois o código Latin-1
            banco           ; banco da linha de texto, 0 a 5
            livre           ; colunas ainda livres na linha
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

#ifdef TEXTO
        CALL    escreve_texto
#else
        ; A imagem: seis bancos de 84 colunas.
        DESENHA_BANCO 0, desenho_1
        DESENHA_BANCO 1, desenho_2
        DESENHA_BANCO 2, desenho_3
        DESENHA_BANCO 3, desenho_4
        DESENHA_BANCO 4, desenho_5
        DESENHA_BANCO 5, desenho_6
#endif

; Pronto: a imagem fica na memória do LCD, que a mostra sozinho.
fim
        GOTO    fim

#ifdef TEXTO
;------------------------------------------------------------------------------
; O texto: a fonte pequena do Velabrin (fonte.inc, de velabrin-convert --font
; --asm --page-safe) e a frase (texto.inc, de firmware/texto.sh), as duas em
; tabelas que se chamam com o índice num registrador e fazem sozinhas a conta
; do PCLATH: juntas passam de 1000 palavras e atravessam vários limites de
; 256.
;   fonte_indice    com o código Latin-1 em "coluna", devolve o número do
;                   glifo, ou 0xFF se a fonte não tem o caractere;
;   fonte_1 ...     com o número do glifo em "coluna", devolvem as seis
;   fonte_6         colunas do glifo, da esquerda para a direita (um banco:
;                   bit 0 em cima, bit 1 aceso);
;   texto           com "posicao", os bytes da frase em UTF-8, e 0 no fim.
; Cada linha do texto é um banco do LCD, e cada glifo seis colunas dele:
; cabem 14 caracteres numa linha e seis linhas na tela. O que passa da
; direita ou de baixo fica de fora, como no --text do velabrin-convert: o LCD
; levaria o resto para o começo do banco seguinte.
;------------------------------------------------------------------------------
LARGURA_GLIFO   EQU     .6
COLUNAS_LCD     EQU     .84
BANCOS_LCD      EQU     .6

; ENVIA_COLUNA: manda ao LCD a coluna do glifo "coluna" que a tabela guarda.
ENVIA_COLUNA MACRO tabela
        CALL    tabela
        CALL    envia_dado
        ENDM

escreve_texto
        CALL    limpa_lcd
        CLRF    posicao
        CLRF    banco
        CALL    comeca_linha
proximo_byte
        CALL    le_byte
        BTFSC   STATUS,Z        ; o 0 do fim
        RETURN
        MOVWF   codigo
        XORLW   0x0A            ; '\n': a linha seguinte
        BTFSC   STATUS,Z
        GOTO    nova_linha
        ; Em UTF-8, os caracteres de U+0080 a U+00FF são dois bytes: 0xC2 e o
        ; código mesmo (0x80 a 0xBF), ou 0xC3 e o código menos 0x40 (0x80 a
        ; 0xBF para 0xC0 a 0xFF, onde estão as letras com acento).
        MOVF    codigo,W
        XORLW   0xC2
        BTFSC   STATUS,Z
        GOTO    codigo_seguinte
        MOVF    codigo,W
        XORLW   0xC3
        BTFSC   STATUS,Z
        GOTO    codigo_seguinte_mais_40
        ; Outro byte de 0x80 para cima é de um caractere depois de U+00FF,
        ; que a fonte não tem.
        BTFSC   codigo,7
        GOTO    proximo_byte
        MOVF    codigo,W
        GOTO    desenha_glifo
codigo_seguinte_mais_40
        CALL    le_byte
        BTFSC   STATUS,Z
        RETURN
        ADDLW   0x40
        GOTO    desenha_glifo
codigo_seguinte
        CALL    le_byte
        BTFSC   STATUS,Z
        RETURN

; W = o código Latin-1 do caractere.
desenha_glifo
        MOVWF   coluna
        CALL    fonte_indice
        MOVWF   coluna          ; daqui em diante, o número do glifo
        XORLW   0xFF            ; a fonte não tem o caractere: nada a desenhar
        BTFSC   STATUS,Z
        GOTO    proximo_byte
        MOVLW   LARGURA_GLIFO
        SUBWF   livre,W         ; sem "borrow" (C = 1), o glifo cabe
        BTFSS   STATUS,C
        GOTO    proximo_byte
        MOVWF   livre
        ENVIA_COLUNA fonte_1
        ENVIA_COLUNA fonte_2
        ENVIA_COLUNA fonte_3
        ENVIA_COLUNA fonte_4
        ENVIA_COLUNA fonte_5
        ENVIA_COLUNA fonte_6
        GOTO    proximo_byte

nova_linha
        INCF    banco,F
        MOVF    banco,W
        XORLW   BANCOS_LCD      ; depois do último banco, nada mais aparece
        BTFSC   STATUS,Z
        RETURN
        CALL    comeca_linha
        GOTO    proximo_byte

; W = o byte "posicao" do texto, e a posição avança; Z = 1 no 0 do fim.
le_byte
        CALL    texto
        INCF    posicao,F
        IORLW   0               ; o INCF mexeu no Z: ele volta a ser o do byte
        RETURN

; Põe o endereço do LCD no começo do banco "banco" (X = 0).
comeca_linha
        MOVF    banco,W
        IORLW   0x40            ; Y = banco
        CALL    envia_comando
        MOVLW   0x80            ; X = 0
        CALL    envia_comando
        MOVLW   COLUNAS_LCD
        MOVWF   livre
        RETURN

; Apaga os 504 bytes da memória do LCD: depois do reset ela tem lixo.
limpa_lcd
        MOVLW   0x40
        CALL    envia_comando
        MOVLW   0x80
        CALL    envia_comando
        MOVLW   BANCOS_LCD
        MOVWF   banco
limpa_banco
        MOVLW   COLUNAS_LCD
        MOVWF   livre
limpa_coluna
        MOVLW   0
        CALL    envia_dado
        DECFSZ  livre,F
        GOTO    limpa_coluna
        DECFSZ  banco,F
        GOTO    limpa_banco
        RETURN

        #include "fonte.inc"
        #include "texto.inc"
#else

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
#endif

        END
