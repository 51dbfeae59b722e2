; leitura_tabelas.asm - lê no PIC16F628A cada valor das tabelas de
; velabrin-convert --asm --page-safe de qualquer display e escreve cada um no
; PORTB, na ordem em que o display os recebe. O teste roda no gpsim e compara
; as escritas com os bytes de --format raw.
;
; tabelas.inc: as tabelas; chamadas.inc: uma linha LEIA_TABELA por tabela,
; com o número de valores dela. As tabelas começam em 0x0D0, de modo que as
; de mais de 48 valores cruzam um limite de 256 palavras.

        LIST    P=16F628A
        #include <p16f628a.inc>
        ERRORLEVEL -302         ; o aviso "não está no banco 0" depois de
                                ; BANKSEL é esperado

        __CONFIG _INTOSC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _BOREN_OFF & _LVP_OFF & _CPD_OFF & _CP_OFF

        CBLOCK  0x20
            coluna          ; o valor que a tabela devolve em W
        ENDC

        ORG     0x000
        GOTO    inicio

; Cada valor da tabela, de 0 a valores - 1, escrito no PORTB. A tabela deixa
; no PCLATH a sua página; ele volta a 0 para o GOTO deste laço.
LEIA_TABELA MACRO tabela, valores
        LOCAL   proximo
        CLRF    coluna
proximo
        CALL    tabela
        MOVWF   PORTB
        CLRF    PCLATH
        INCF    coluna,F
        MOVF    coluna,W
        XORLW   valores & 0xFF
        BTFSS   STATUS,Z
        GOTO    proximo
        ENDM

inicio
        BANKSEL TRISB
        CLRF    TRISB
        BANKSEL PORTB
        #include "chamadas.inc"
fim
        GOTO    fim

        ORG     0x0D0
        #include "tabelas.inc"
        END
