// What the MicroPython runners beside this file share: reading their call, loading MicroPython's
// WebAssembly port from the node_modules that npm ci made, and running a piece of work in it whose
// answer goes to standard output, or MicroPython's traceback to standard error and exit status 1.

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

const kPackage = "@micropython/micropython-webassembly-pyscript";

// The runner's call read: the options every runner takes (where MicroPython is, the display's size
// and framebuf format) and its own `options`, and its positionals. What does not do is refused with
// the runner's `synopsis` and exit status 2, as `usage` refuses whatever else the runner checks.
export function readCall(script, synopsis, options) {
    const usage = (problem) => {
        process.stderr.write(`${script}: ${problem}\nuso: node ${script} ${synopsis}\n`);
        process.exit(2);
    };
    let call;
    try {
        call = parseArgs({
            options: {
                modules: { type: "string" },
                size: { type: "string", default: "84x48" },
                layout: { type: "string", default: "MONO_VLSB" },
                ...options,
            },
            allowPositionals: true,
        });
    } catch (error) {
        usage(error.message);
    }
    const { values, positionals } = call;
    if (values.modules === undefined) usage("falta --modules");
    const size = /^([0-9]{1,3})x([0-9]{1,3})$/.exec(values.size);
    if (!size) usage(`--size ${values.size} não é LxA`);
    if (!["MONO_VLSB", "MONO_HLSB", "MONO_HMSB"].includes(values.layout))
        usage(`--layout ${values.layout} não é um formato de uma cor do framebuf`);
    const display = { width: Number(size[1]), height: Number(size[2]) };
    const readModule = (path) => {
        try {
            return readFileSync(path, "utf8");
        } catch (error) {
            usage(`não deu para ler ${path}: ${error.code}`);
        }
    };
    return { values, positionals, display, usage, readModule };
}

// Defined in MicroPython before any work: a display's bytes in a framebuf format, and what its
// fb.pixel(x, y) reads as --preview prints a glass.
const kDisplay = `
import framebuf

def bytes_da_tela(LARGURA, ALTURA, formato):
    if formato == "MONO_VLSB":
        return LARGURA * ((ALTURA + 7) // 8)
    return (LARGURA + 7) // 8 * ALTURA

def linhas_da_tela(fb, LARGURA, ALTURA):
    linhas = []
    for y in range(ALTURA):
        linhas.append("".join("#" if fb.pixel(x, y) else "." for x in range(LARGURA)))
    return "\\n".join(linhas) + "\\n"
`;

// `usage` is the runner's own way to refuse its call (exit status 2).
export async function runInMicroPython(modules, usage, work) {
    let micropython;
    try {
        const require = createRequire(join(resolve(modules), "package.json"));
        micropython = await import(pathToFileURL(require.resolve(kPackage)).href);
    } catch (error) {
        usage(`${kPackage} não está em ${modules}/node_modules (make micropython-deps)`);
    }

    const errors = [];
    const mp = await micropython.loadMicroPython({
        stdout: (line) => process.stderr.write(line + "\n"),
        stderr: (line) => errors.push(line),
    });
    try {
        mp.runPython(kDisplay);
        process.stdout.write(work(mp));
    } catch (error) {
        if (error.constructor.name !== "PythonError") throw error;
        process.stderr.write(errors.join("\n") + error.message);
        process.exitCode = 1;
    }
}
