// Plays an animation's module written by velabrin-convert --frames --format micropython in
// MicroPython itself (its WebAssembly port under Node.js), as a firmware would: each frame's
// bytearray, or with --delta the stream NOME_mudancas applied step by step onto one bytearray,
// handed to MicroPython's own framebuf. For each frame shown it prints "quadro K de N: ATRASO ms"
// and what fb.pixel(x, y) reads, as velabrin-convert --preview prints a glass; with --delta, the
// frame the last step goes back to as well.
//
//     node run_animation.mjs --modules PASTA [--name NOME] [--delta]
//                            [--size LxA --layout MONO_VLSB|MONO_HLSB|MONO_HMSB] MODULO.py
//
// NOME is the animation's name (animacao unless told). Exit status 0 with the frames; 1 when the
// module does not give an animation (MicroPython's traceback on standard error); 2 when the call
// itself is wrong or MicroPython cannot be loaded.

import { readCall, runInMicroPython } from "./micropython_runner.mjs";

const kPlaying = `
import framebuf

def cabecalho(k, atrasos):
    return "quadro " + str(k + 1) + " de " + str(len(atrasos)) + ": " + str(atrasos[k]) + " ms\\n"

def quadros(texto, nome, mudancas, LARGURA, ALTURA, formato):
    tamanho = bytes_da_tela(LARGURA, ALTURA, formato)
    modulo = {}
    exec(texto, modulo)
    atrasos = modulo[nome + "_atrasos"]
    if not isinstance(atrasos, tuple):
        raise TypeError(nome + "_atrasos não é uma tupla")
    saida = ""
    if not mudancas:
        lista = modulo[nome]
        if len(lista) != len(atrasos):
            raise ValueError(str(len(lista)) + " quadros e " + str(len(atrasos)) + " atrasos")
        for k in range(len(lista)):
            if len(lista[k]) != tamanho:
                raise ValueError("o quadro " + str(k + 1) + " tem " + str(len(lista[k])) + " bytes")
            fb = framebuf.FrameBuffer(lista[k], LARGURA, ALTURA, getattr(framebuf, formato))
            saida += cabecalho(k, atrasos) + linhas_da_tela(fb, LARGURA, ALTURA)
        return saida
    fluxo = modulo[nome + "_mudancas"]
    if not isinstance(fluxo, bytes):
        raise TypeError(nome + "_mudancas não é bytes")
    linha = LARGURA if formato == "MONO_VLSB" else (LARGURA + 7) // 8
    quadro = bytearray(fluxo[:tamanho])
    fb = framebuf.FrameBuffer(quadro, LARGURA, ALTURA, getattr(framebuf, formato))
    saida = cabecalho(0, atrasos) + linhas_da_tela(fb, LARGURA, ALTURA)
    p = tamanho
    for k in range(1, len(atrasos) + 1):
        while fluxo[p] != 0xFF:
            i = fluxo[p] * linha + fluxo[p + 1]
            n = fluxo[p + 2]
            if n == 0 or fluxo[p + 1] + n > linha:
                raise ValueError("trecho fora da linha na posição " + str(p))
            quadro[i:i + n] = fluxo[p + 3:p + 3 + n]
            p += 3 + n
        p += 1
        saida += cabecalho(k % len(atrasos), atrasos) + linhas_da_tela(fb, LARGURA, ALTURA)
    if p != len(fluxo):
        raise ValueError("sobram " + str(len(fluxo) - p) + " bytes depois do último passo")
    return saida
`;

const { values, positionals, display, usage, readModule } = readCall(
    "run_animation.mjs",
    "--modules PASTA [--name NOME] [--delta] [--size LxA --layout FORMATO] MODULO.py",
    { name: { type: "string", default: "animacao" }, delta: { type: "boolean", default: false } },
);
if (positionals.length !== 1) usage("diga um módulo .py, e só um");
const text = readModule(positionals[0]);

await runInMicroPython(values.modules, usage, (mp) => {
    mp.runPython(kPlaying);
    return mp.globals.get("quadros")(
        text,
        values.name,
        values.delta,
        display.width,
        display.height,
        values.layout,
    );
});
