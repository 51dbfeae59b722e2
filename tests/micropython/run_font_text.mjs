// Writes text with a font module from velabrin-convert --font --format micropython, in MicroPython
// itself (its WebAssembly port under Node.js), as a firmware would: the module imported, each
// character's glyph found with its NOME_glifo, made a framebuf.FrameBuffer by the very call the
// module's comment shows and blitted onto a display's FrameBuffer at the pen, which then moves on
// by the glyph's width, and down by the font's height at a line break. Prints what the display's
// fb.pixel(x, y) reads: a line a row, # for 1 and . for 0, each ended by LF, as velabrin-convert
// --text TEXTO --preview prints them.
//
//     node run_font_text.mjs --modules PASTA [--name NOME] [--at X,Y]
//                            [--size LxA --layout MONO_VLSB|MONO_HLSB|MONO_HMSB] MODULO.py TEXTO
//
// TEXTO is taken as it is, a line break a real LF. MODULO.py is imported by its file's name; NOME
// is its tables' name (fonte unless told). --at is where the text starts (0,0 unless told); --size
// and --layout the display's size and framebuf format (84x48 and MONO_VLSB unless told).
//
// PASTA holds the node_modules that npm ci made from package-lock.json beside this script (make
// micropython-deps puts it in the build folder). Exit status 0 with the display; 1 when the module
// cannot write the text (MicroPython's traceback on standard error); 2 when the call itself is
// wrong or MicroPython cannot be loaded.

import { basename } from "node:path";

import { readCall, runInMicroPython } from "./micropython_runner.mjs";

// Everything about the glyphs is read in MicroPython: the layout proven is framebuf's, and the
// glyph's size and format are the ones the comment tells a firmware writer to use, not this
// script's idea of them.
const kWriting = `
import framebuf

def escrito(arquivo, nome, texto, x0, y0, LARGURA, ALTURA, formato):
    modulo = __import__(arquivo)
    glifo_de = getattr(modulo, nome + "_glifo")
    chamada = None
    for linha in open(arquivo + ".py").read().split("\\n"):
        if linha.startswith("#") and "framebuf.FrameBuffer(" in linha:
            chamada = linha.split("framebuf.FrameBuffer", 1)[1].strip()
    if chamada is None:
        raise ValueError("o comentário não mostra como fazer o FrameBuffer de um glifo")
    nomes = dict(modulo.__dict__)
    nomes["framebuf"] = framebuf

    # The arguments of the comment's FrameBuffer call for glyph i: buffer, width, height, format.
    def argumentos(i):
        nomes["i"] = i
        return eval(chamada, nomes)

    tamanho = bytes_da_tela(LARGURA, ALTURA, formato)
    tela = framebuf.FrameBuffer(bytearray(tamanho), LARGURA, ALTURA, getattr(framebuf, formato))
    altura_da_linha = argumentos(0)[2]
    x, y = x0, y0
    for caractere in texto:
        if caractere == "\\n":
            x, y = x0, y + altura_da_linha
            continue
        i = glifo_de(caractere)
        if i < 0:
            raise ValueError("a fonte não tem " + repr(caractere))
        buffer, largura, altura, formato_do_glifo = argumentos(i)
        tela.blit(framebuf.FrameBuffer(buffer, largura, altura, formato_do_glifo), x, y)
        x += largura
    return linhas_da_tela(tela, LARGURA, ALTURA)
`;

const { values, positionals, display, usage, readModule } = readCall(
    "run_font_text.mjs",
    "--modules PASTA [--name NOME] [--at X,Y] [--size LxA --layout FORMATO] MODULO.py TEXTO",
    { name: { type: "string", default: "fonte" }, at: { type: "string", default: "0,0" } },
);
if (positionals.length !== 2) usage("diga um módulo .py e um texto");
const at = /^([0-9]{1,3}),([0-9]{1,3})$/.exec(values.at);
if (!at) usage(`--at ${values.at} não é X,Y`);
const file = basename(positionals[0]);
if (!/^[A-Za-z_][A-Za-z0-9_]*\.py$/.test(file)) usage(`${file} não é o nome de um módulo .py`);
const text = readModule(positionals[0]);

await runInMicroPython(values.modules, usage, (mp) => {
    // Imported as a firmware imports it: from a file of MicroPython's own, by its name.
    mp.FS.writeFile("/" + file, text);
    mp.runPython(kWriting);
    return mp.globals.get("escrito")(
        file.slice(0, -3),
        values.name,
        positionals[1],
        Number(at[1]),
        Number(at[2]),
        display.width,
        display.height,
        values.layout,
    );
});
