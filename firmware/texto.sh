#!/bin/sh
# Escreve a frase dos demos como o firmware a lê, byte a byte em UTF-8, sem nunca colar o texto
# no código: cada byte vira um número (asm: um RETLW; c: um escape octal), e assim aspas, ";",
# "*/", barras ou trígrafos no texto não mudam o programa.
#     sh texto.sh asm "Olá, ação!" > texto.inc     a tabela "texto" do firmware/demo.asm
#     sh texto.sh c "Olá, ação!" > texto.h         a string "texto" do firmware/avr/demo.c
# Como no --text do velabrin-convert, um \n (barra e n) no texto começa outra linha, e \\ é uma
# barra só.
set -eu
export LC_ALL=C

if [ $# -ne 2 ] || { [ "$1" != asm ] && [ "$1" != c ]; }; then
    echo "Uso: sh texto.sh asm|c TEXTO" >&2
    exit 2
fi

printf '%s' "$2" | od -An -v -tu1 | awk -v forma="$1" '
{ for (i = 1; i <= NF; ++i) lido[n++] = $i }
END {
    for (i = 0; i < n; ++i) {
        # \n (barra e n) é uma quebra de linha, \\ uma barra só.
        if (lido[i] == 92 && i + 1 < n && (lido[i + 1] == 110 || lido[i + 1] == 92))
            byte[m++] = lido[++i] == 110 ? 10 : 92
        else
            byte[m++] = lido[i]
    }
    if (forma == "asm") {
        # A posição do byte é um registrador de 8 bits, e o 0 do fim também conta.
        if (m > 255) {
            printf "texto.sh: o texto tem %d bytes em UTF-8, e o demo do PIC lê até 255\n", m > "/dev/stderr"
            exit 1
        }
        print "; A frase do demo em UTF-8, um byte por RETLW, e 0 no fim (de firmware/texto.sh)."
        print "; Com a posição do byte em \"posicao\"; pode atravessar limites de 256 palavras."
        print "texto"
        print "    MOVLW   HIGH texto_dados"
        print "    MOVWF   PCLATH"
        print "    MOVLW   LOW texto_dados"
        print "    ADDWF   posicao,W"
        print "    BTFSC   STATUS,C"
        print "    INCF    PCLATH,F"
        print "    MOVWF   PCL"
        print "texto_dados"
        for (i = 0; i < m; ++i)
            printf "    RETLW   .%d\n", byte[i]
        print "    RETLW   0"
    } else {
        # Octal de três algarismos: o escape nunca engole o caractere seguinte, como \x faria.
        print "/* A frase do demo em UTF-8, cada byte em octal (de firmware/texto.sh). */"
        printf "static const char texto[] ="
        if (m == 0)
            printf " \"\""
        for (i = 0; i < m; ++i) {
            if (i % 16 == 0)
                printf "\n    \""
            printf "\\%03o", byte[i]
            if (i % 16 == 15 || i == m - 1)
                printf "\""
        }
        print ";"
    }
}'
