; leitura_animacao.asm - lê no PIC16F877A, com a rotina animacao, cada byte de
; cada banco de cada quadro de uma animação de velabrin-convert --frames --asm
; no LCD e escreve cada um no PORTB, e depois os atrasos (byte alto e baixo de
; cada quadro); com -D MUDANCAS, lê com animacao_le cada byte de
; animacao_mudancas. Depois de cada chamada, PCLATH tem de estar na página da
; rotina: se não estiver, o programa para em "erro".
;
; animacao.inc: a animação, com ORG que espalham as tabelas pelas páginas;
; BYTES_MUDANCAS: com -D MUDANCAS, quantos bytes tem animacao_mudancas.

        LIST    P=16F877A
        #include <p16f877a.inc>
        ERRORLEVEL -302         ; o aviso "não está no banco 0" depois de
                                ; BANKSEL é esperado

        __CONFIG _HS_OSC & _WDT_OFF & _PWRTE_ON & _LVP_OFF & _CP_OFF

        CBLOCK  0x20
            quadro
            banco
            coluna
            salto_alto
            salto_baixo
            posicao_alta
            posicao_baixa
        ENDC

        ORG     0x000
        GOTO    inicio

; Chama a rotina e confere PCLATH na volta; deixa PCLATH em 0 para os GOTO
; deste programa.
CHAME   MACRO   rotina
        MOVLW   HIGH rotina
        MOVWF   PCLATH
        CALL    rotina
        MOVWF   PORTB
        MOVF    PCLATH,W
        CLRF    PCLATH
        XORLW   HIGH rotina
        BTFSS   STATUS,Z
        GOTO    erro
        ENDM

; Soma 1 a registro e volta a `volta` enquanto ele não chegar a limite.
ATE     MACRO   registro, limite, volta
        INCF    registro,F
        MOVF    registro,W
        XORLW   limite
        BTFSS   STATUS,Z
        GOTO    volta
        ENDM

inicio
        BANKSEL TRISB
        CLRF    TRISB
        BANKSEL PORTB
        IFDEF   MUDANCAS
        CLRF    posicao_alta
        CLRF    posicao_baixa
mudanca
        CHAME   animacao_le
        INCF    posicao_baixa,F
        BTFSC   STATUS,Z
        INCF    posicao_alta,F
        MOVF    posicao_baixa,W
        XORLW   LOW BYTES_MUDANCAS
        BTFSS   STATUS,Z
        GOTO    mudanca
        MOVF    posicao_alta,W
        XORLW   HIGH BYTES_MUDANCAS
        BTFSS   STATUS,Z
        GOTO    mudanca
        ELSE
        CLRF    quadro
um_quadro
        CLRF    banco
um_banco
        CLRF    coluna
uma_coluna
        CHAME   animacao
        ATE     coluna, .84, uma_coluna
        ATE     banco, .6, um_banco
        ATE     quadro, ANIMACAO_QUADROS, um_quadro
        ENDIF
        CLRF    quadro
um_atraso
        CHAME   animacao_atraso_alto
        CHAME   animacao_atraso_baixo
        ATE     quadro, ANIMACAO_QUADROS, um_atraso
fim
        GOTO    fim
erro
        GOTO    erro

        #include "animacao.inc"
        END
