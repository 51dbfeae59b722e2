// Runs a module written by velabrin-convert --format micropython in MicroPython itself (its
// WebAssembly port under Node.js), hands the picture to MicroPython's own framebuf as a firmware
// would, and prints what fb.pixel(x, y) reads: 48 lines of 84 characters, # for 1 and . for 0,
// each ended by LF, as velabrin-convert --preview prints them.
//
//     node run_framebuf.mjs --modules PASTA [--name NOME] [--index N]
//                           [--size LxA --layout MONO_VLSB|MONO_HLSB|MONO_HMSB] MODULO.py
//
// --size and --layout give another display's size and framebuf format (84x48 and MONO_VLSB
// unless told).
//
// PASTA holds the node_modules that npm ci made from package-lock.json beside this script (make
// micropython-deps puts it in the build folder). NOME is the module's variable (grafico unless
// told); with --index, that variable is a list of pictures, as imagens, and N picks one.
// Exit status 0 with the picture; 1 when the module does not give one (MicroPython's traceback on
// standard error); 2 when the call itself is wrong or MicroPython cannot be loaded.

import { readCall, runInMicroPython } from "./micropython_runner.mjs";

// Everything about the picture is read in MicroPython, so that the layout proven is
// framebuf.MONO_VLSB as MicroPython implements it, not as this script would understand it.
const kDrawing = `
import framebuf

def desenho(texto, nome, indice, LARGURA, ALTURA, formato):
    tamanho = bytes_da_tela(LARGURA, ALTURA, formato)
    modulo = {}
    exec(texto, modulo)
    if nome not in modulo:
        raise NameError("o módulo não define " + nome)
    valor = modulo[nome]
    if indice >= 0:
        if not isinstance(valor, list):
            raise TypeError(nome + " não é uma lista de imagens")
        if indice >= len(valor):
            raise IndexError(nome + " tem " + str(len(valor)) + " imagens, não " + str(indice + 1))
        valor = valor[indice]
    elif isinstance(valor, list):
        raise TypeError(nome + " é uma lista de imagens: escolha uma com --index")
    # framebuf refuses a buffer too short, or one it cannot write to (bytes), but takes a longer
    # one without a word: a byte too many would pass unseen.
    if len(valor) != tamanho:
        raise ValueError("a imagem tem " + str(len(valor)) + " bytes, não " + str(tamanho))
    fb = framebuf.FrameBuffer(valor, LARGURA, ALTURA, getattr(framebuf, formato))
    return linhas_da_tela(fb, LARGURA, ALTURA)
`;

const { values, positionals, display, usage, readModule } = readCall(
    "run_framebuf.mjs",
    "--modules PASTA [--name NOME] [--index N] [--size LxA --layout FORMATO] MODULO.py",
    { name: { type: "string", default: "grafico" }, index: { type: "string" } },
);
if (positionals.length !== 1) usage("diga um módulo .py, e só um");
let index = -1;
if (values.index !== undefined) {
    if (!/^[0-9]+$/.test(values.index)) usage(`--index ${values.index} não é um número`);
    index = Number(values.index);
}
const text = readModule(positionals[0]);

await runInMicroPython(values.modules, usage, (mp) => {
    mp.runPython(kDrawing);
    return mp.globals.get("desenho")(
        text,
        values.name,
        index,
        display.width,
        display.height,
        values.layout,
    );
});
