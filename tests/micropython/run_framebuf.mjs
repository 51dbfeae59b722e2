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

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

const kPackage = "@micropython/micropython-webassembly-pyscript";

// Everything about the picture is read in MicroPython, so that the layout proven is
// framebuf.MONO_VLSB as MicroPython implements it, not as this script would understand it.
const kDrawing = `
import framebuf

def desenho(texto, nome, indice, LARGURA, ALTURA, formato):
    if formato == "MONO_VLSB":
        tamanho = LARGURA * ((ALTURA + 7) // 8)
    else:
        tamanho = (LARGURA + 7) // 8 * ALTURA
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
    linhas = []
    for y in range(ALTURA):
        linhas.append("".join("#" if fb.pixel(x, y) else "." for x in range(LARGURA)))
    return "\\n".join(linhas) + "\\n"
`;

function usage(problem) {
    process.stderr.write(
        `run_framebuf.mjs: ${problem}\n` +
            "uso: node run_framebuf.mjs --modules PASTA [--name NOME] [--index N] " +
                "[--size LxA --layout FORMATO] MODULO.py\n",
    );
    process.exit(2);
}

let options;
try {
    options = parseArgs({
        options: {
            modules: { type: "string" },
            name: { type: "string", default: "grafico" },
            index: { type: "string" },
            size: { type: "string", default: "84x48" },
            layout: { type: "string", default: "MONO_VLSB" },
        },
        allowPositionals: true,
    });
} catch (error) {
    usage(error.message);
}
const { values, positionals } = options;
if (values.modules === undefined) usage("falta --modules");
if (positionals.length !== 1) usage("diga um módulo .py, e só um");
let index = -1;
if (values.index !== undefined) {
    if (!/^[0-9]+$/.test(values.index)) usage(`--index ${values.index} não é um número`);
    index = Number(values.index);
}

const size = /^([0-9]{1,3})x([0-9]{1,3})$/.exec(values.size);
if (!size) usage(`--size ${values.size} não é LxA`);
if (!["MONO_VLSB", "MONO_HLSB", "MONO_HMSB"].includes(values.layout))
    usage(`--layout ${values.layout} não é um formato de uma cor do framebuf`);

let text;
try {
    text = readFileSync(positionals[0], "utf8");
} catch (error) {
    usage(`não deu para ler ${positionals[0]}: ${error.code}`);
}

let micropython;
try {
    const require = createRequire(join(resolve(values.modules), "package.json"));
    micropython = await import(pathToFileURL(require.resolve(kPackage)).href);
} catch (error) {
    usage(`${kPackage} não está em ${values.modules}/node_modules (make micropython-deps)`);
}

const errors = [];
const mp = await micropython.loadMicroPython({
    stdout: (line) => process.stderr.write(line + "\n"),
    stderr: (line) => errors.push(line),
});
try {
    mp.runPython(kDrawing);
    process.stdout.write(mp.globals.get("desenho")(
            text,
            values.name,
            index,
            Number(size[1]),
            Number(size[2]),
            values.layout,
        ));
} catch (error) {
    if (error.constructor.name !== "PythonError") throw error;
    process.stderr.write(errors.join("\n") + error.message);
    process.exitCode = 1;
}
