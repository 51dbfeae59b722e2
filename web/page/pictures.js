// Pictures into the engine. Bitmaps go to our own decoder, as on the desktop; every other kind
// the browser decodes, and its pixels reach the engine as rows of RGBA, a strip at a time, so
// that the page holds no more than one strip beside the browser's own copy of the picture.
// A picture whose pixels stopped coming half way never reaches the engine's current picture.

const STRIP_ROWS = 64;

const BROWSER_KIND_NAMES = new Map([
    [PICTURE_KINDS.png, 'a imagem PNG'],
    [PICTURE_KINDS.gif, 'a imagem GIF'],
    [PICTURE_KINDS.jpeg, 'a imagem JPEG'],
]);

function undecodableReason(engine, kind, bytes) {
    if (kind === PICTURE_KINDS.icon)
        return 'não foi possível ler o ícone: o navegador não o decodifica';
    if (BROWSER_KIND_NAMES.has(kind))
        return `não foi possível ler ${BROWSER_KIND_NAMES.get(kind)}: o navegador não a decodifica`;
    return engine.whyUnknown(bytes);
}

// The width and height a bitmap's header states, for telling the user the picture's size; our
// decoder has already read the file when this is asked.
function bitmapHeaderSize(bytes) {
    if (bytes.length < 26)
        return null;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    // The OS/2 header keeps 16-bit sizes.
    if (view.getUint32(14, true) === 12)
        return { width: view.getUint16(18, true), height: view.getUint16(20, true) };
    // A negative height is a picture stored from the top.
    return { width: Math.abs(view.getInt32(18, true)), height: Math.abs(view.getInt32(22, true)) };
}

// ---- Orientation ----------------------------------------------------------------------------
//
// The browser is handed JPEG and PNG files with their Exif orientation set to upright, so that
// it decodes them as stored whatever it makes of imageOrientation (Chromium turns a picture
// even when asked not to, and cuts pieces out of a turned bitmap from the wrong place). The
// page turns the pixels itself, as our own decoders do: the conversion reads every picture as
// stored; preparation turns a JPEG upright by its first Exif segment and leaves a PNG's eXIf
// chunk aside.

const EXIF_HEADER = [0x45, 0x78, 0x69, 0x66, 0, 0]; // "Exif\0\0"
const ORIENTATION_TAG = 0x0112;

function startsWithExifHeader(bytes, at, end) {
    return end - at >= EXIF_HEADER.length && EXIF_HEADER.every((byte, i) => bytes[at + i] === byte);
}

// The orientation entry of the first directory of the TIFF structure at [start, end), with
// its byte order; null when there is none inside it.
function orientationEntry(bytes, start, end) {
    if (end - start < 8)
        return null;
    const view = new DataView(bytes.buffer, bytes.byteOffset + start, end - start);
    const order = view.getUint16(0, false);
    if (order !== 0x4949 && order !== 0x4D4D)
        return null;
    const little = order === 0x4949;
    if (view.getUint16(2, little) !== 42)
        return null;
    const directory = view.getUint32(4, little);
    if (directory > view.byteLength - 2)
        return null;
    const entries = view.getUint16(directory, little);
    for (let i = 0; i < entries && directory + 2 + (i + 1) * 12 <= view.byteLength; ++i) {
        const entry = directory + 2 + 12 * i;
        if (view.getUint16(entry, little) === ORIENTATION_TAG)
            return { view, entry, little };
    }
    return null;
}

// 1 to 8 as Exif numbers them; upright for anything missing or malformed, as our decoders
// never refuse a picture for its metadata.
function tiffOrientation(bytes, start, end) {
    const found = orientationEntry(bytes, start, end);
    if (!found)
        return 1;
    const { view, entry, little } = found;
    const type = view.getUint16(entry + 2, little);
    if (view.getUint32(entry + 4, little) < 1 || (type !== 3 && type !== 4))
        return 1;
    const value = type === 3 ? view.getUint16(entry + 8, little) : view.getUint32(entry + 8, little);
    return value >= 1 && value <= 8 ? value : 1;
}

function setTiffUpright(bytes, start, end) {
    const found = orientationEntry(bytes, start, end);
    if (!found)
        return false;
    const { view, entry, little } = found;
    const type = view.getUint16(entry + 2, little);
    if (type === 3)
        view.setUint16(entry + 8, 1, little);
    else if (type === 4)
        view.setUint32(entry + 8, 1, little);
    else
        return false;
    return true;
}

// The TIFF structures of the Exif APP1 segments before the first scan.
function jpegExifStructures(bytes) {
    const found = [];
    let at = 2;
    while (at + 4 <= bytes.length && bytes[at] === 0xFF) {
        const marker = bytes[at + 1];
        if (marker === 0xFF) {
            ++at;
            continue;
        }
        if (marker === 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker === 0xDA || marker === 0xD9)
            break;
        const length = (bytes[at + 2] << 8) | bytes[at + 3];
        if (length < 2)
            break;
        const start = at + 4;
        const end = Math.min(bytes.length, at + 2 + length);
        if (marker === 0xE1 && end - start > EXIF_HEADER.length && startsWithExifHeader(bytes, start, end))
            found.push({ start: start + EXIF_HEADER.length, end });
        at += 2 + length;
    }
    return found;
}

const CRC_TABLE = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        table[n] = c >>> 0;
    }
    return table;
})();

function crc32(bytes, start, end) {
    let c = 0xFFFFFFFF;
    for (let i = start; i < end; ++i)
        c = CRC_TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
}

// The eXIf chunks, with where their checksum starts: after a change it is made again, or the
// browser would take the chunk for damaged.
function pngExifStructures(bytes) {
    const found = [];
    let at = 8;
    while (at + 12 <= bytes.length) {
        const length = new DataView(bytes.buffer, bytes.byteOffset + at, 4).getUint32(0, false);
        const type = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
        const start = at + 8;
        const end = start + length;
        if (end + 4 > bytes.length || type === 'IEND')
            break;
        if (type === 'eXIf') {
            const tiff = startsWithExifHeader(bytes, start, end) ? start + EXIF_HEADER.length : start;
            found.push({ start: tiff, end, chunk: at + 4 });
        }
        at = end + 4;
    }
    return found;
}

// What the browser is given, and how the pixels it decodes are turned upright for preparation.
function forBrowser(bytes, kind) {
    let structures = [];
    let orientation = 1;
    if (kind === PICTURE_KINDS.jpeg) {
        structures = jpegExifStructures(bytes);
        if (structures.length > 0)
            orientation = tiffOrientation(bytes, structures[0].start, structures[0].end);
    } else if (kind === PICTURE_KINDS.png) {
        structures = pngExifStructures(bytes);
    } else {
        return { bytes, orientation, ownOrientation: false };
    }
    let copy = null;
    for (const { start, end, chunk } of structures) {
        const target = copy || bytes.slice();
        if (!setTiffUpright(target, start, end))
            continue;
        copy = target;
        if (chunk !== undefined)
            new DataView(copy.buffer, copy.byteOffset + end, 4).setUint32(0, crc32(copy, chunk, end), false);
    }
    return { bytes: copy || bytes, orientation, ownOrientation: true };
}

// Where the upright picture's pixel (u, v) is stored, in a picture stored width × height.
function storedPosition(orientation, u, v, width, height) {
    switch (orientation) {
    case 2: return [width - 1 - u, v];
    case 3: return [width - 1 - u, height - 1 - v];
    case 4: return [u, height - 1 - v];
    case 5: return [v, u];
    case 6: return [v, height - 1 - u];
    case 7: return [width - 1 - v, height - 1 - u];
    case 8: return [width - 1 - v, u];
    default: return [u, v];
    }
}

function swapsSides(orientation) {
    return orientation >= 5;
}

// ---- Pixels out of the browser --------------------------------------------------------------

// Colours as the file stores them: no colour management and no premultiplied alpha, as our own
// decoders read them.
async function decodeInBrowser(bytes, orientation) {
    try {
        return await createImageBitmap(new Blob([bytes]), {
            imageOrientation: orientation,
            premultiplyAlpha: 'none',
            colorSpaceConversion: 'none',
        });
    } catch {
        return null;
    }
}

// An unpremultiplied bitmap's pixels read back exactly as decoded. A 2D canvas keeps colours
// premultiplied by alpha, which loses the small channels of translucent pixels, and the
// conversion tells such channels apart; WebGL takes the bitmap as it is and gives it back
// unchanged, so a canvas is only the way when WebGL is missing.
class ExactPixels {
    constructor() {
        this.gl = null;
        this.texture = null;
        this.framebuffer = null;
        this.widest = 0;
    }

    ready() {
        if (this.gl && !this.gl.isContextLost())
            return true;
        this.gl = null;
        if (typeof OffscreenCanvas !== 'function')
            return false;
        const options = { alpha: true, antialias: false, depth: false, stencil: false,
                          premultipliedAlpha: false, preserveDrawingBuffer: false };
        let gl = null;
        for (const kind of ['webgl2', 'webgl']) {
            try {
                gl = new OffscreenCanvas(1, 1).getContext(kind, options);
            } catch {
                gl = null;
            }
            if (gl)
                break;
        }
        if (!gl)
            return false;
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
        gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
        this.texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, this.texture);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        this.framebuffer = gl.createFramebuffer();
        this.widest = gl.getParameter(gl.MAX_TEXTURE_SIZE);
        this.gl = gl;
        return true;
    }

    // The largest side a bitmap can have to be read here, or 0 without WebGL.
    largest() {
        return this.ready() ? this.widest : 0;
    }

    // Takes the bitmap in, to be read back with readBack; false when WebGL cannot.
    upload(bitmap) {
        if (!this.ready() || bitmap.width > this.widest || bitmap.height > this.widest)
            return false;
        const gl = this.gl;
        // Errors left from before would be taken for this upload's.
        for (let stale = 0; stale < 16 && gl.getError() !== gl.NO_ERROR; ++stale)
            continue;
        gl.bindTexture(gl.TEXTURE_2D, this.texture);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
        gl.bindFramebuffer(gl.FRAMEBUFFER, this.framebuffer);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, this.texture, 0);
        return gl.getError() === gl.NO_ERROR &&
               gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
    }

    // RGBA of a rectangle of what was uploaded, rows from the top (unpacked without flipping,
    // the texture's row 0 is the bitmap's top row); null when WebGL failed.
    readBack(x, y, width, height) {
        if (!this.gl || this.gl.isContextLost())
            return null;
        const gl = this.gl;
        const rgba = new Uint8Array(width * height * 4);
        gl.readPixels(x, y, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
        return gl.getError() === gl.NO_ERROR ? rgba : null;
    }

    // Lets go of the picture's copy in the texture.
    release() {
        if (this.gl && !this.gl.isContextLost()) {
            this.gl.bindTexture(this.gl.TEXTURE_2D, this.texture);
            this.gl.texImage2D(this.gl.TEXTURE_2D, 0, this.gl.RGBA, 1, 1, 0, this.gl.RGBA,
                               this.gl.UNSIGNED_BYTE, null);
        }
    }
}

const exactPixels = new ExactPixels();

function canvasPixels(bitmap) {
    const { width, height } = bitmap;
    const canvas = typeof OffscreenCanvas === 'function'
        ? new OffscreenCanvas(width, height)
        : Object.assign(document.createElement('canvas'), { width, height });
    const context = canvas.getContext('2d', { willReadFrequently: true, alpha: true });
    if (!context)
        return null;
    context.imageSmoothingEnabled = false;
    // Uncovered pixels stay fully transparent, which the engine reads as no pixel at all.
    context.globalCompositeOperation = 'copy';
    context.drawImage(bitmap, 0, 0);
    return new Uint8Array(context.getImageData(0, 0, width, height).data.buffer);
}

// Rectangles of a decoded bitmap's RGBA. The bitmap goes into WebGL whole when it fits, and is
// read back a rectangle at a time; a larger one is cut into pieces that fit.
class BitmapPixels {
    constructor(bitmap) {
        this.bitmap = bitmap;
        this.whole = exactPixels.upload(bitmap);
    }

    async read(x, y, width, height) {
        if (this.whole) {
            const rgba = exactPixels.readBack(x, y, width, height);
            if (rgba)
                return rgba;
            this.whole = false;
        }
        return this.readInPieces(x, y, width, height);
    }

    async readInPieces(x, y, width, height) {
        const rgba = new Uint8Array(width * height * 4);
        const side = exactPixels.largest() || 4096;
        for (let top = 0; top < height; top += side) {
            for (let left = 0; left < width; left += side) {
                const pieceWidth = Math.min(side, width - left);
                const pieceHeight = Math.min(side, height - top);
                const piece = await createImageBitmap(this.bitmap, x + left, y + top, pieceWidth,
                                                      pieceHeight, { premultiplyAlpha: 'none',
                                                                     colorSpaceConversion: 'none' });
                let pixels;
                try {
                    pixels = (exactPixels.upload(piece) && exactPixels.readBack(0, 0, pieceWidth, pieceHeight)) ||
                             canvasPixels(piece);
                } finally {
                    piece.close();
                }
                if (!pixels)
                    return null;
                for (let row = 0; row < pieceHeight; ++row)
                    rgba.set(pixels.subarray(row * pieceWidth * 4, (row + 1) * pieceWidth * 4),
                             ((top + row) * width + left) * 4);
            }
        }
        return rgba;
    }

    close() {
        exactPixels.release();
    }
}

// Upright rows top .. top + rows - 1, columns 0 .. columns - 1, out of the stored pixels.
async function uprightStrip(pixels, orientation, top, columns, rows) {
    const { width, height } = pixels.bitmap;
    if (orientation === 1)
        return pixels.read(0, top, columns, rows);
    const corners = [[0, top], [columns - 1, top], [0, top + rows - 1], [columns - 1, top + rows - 1]]
        .map(([u, v]) => storedPosition(orientation, u, v, width, height));
    const left = Math.min(...corners.map(([x]) => x));
    const up = Math.min(...corners.map(([, y]) => y));
    const across = Math.max(...corners.map(([x]) => x)) - left + 1;
    const down = Math.max(...corners.map(([, y]) => y)) - up + 1;
    const stored = await pixels.read(left, up, across, down);
    if (!stored)
        return null;
    const from = new Uint32Array(stored.buffer, stored.byteOffset, across * down);
    const strip = new Uint8Array(columns * rows * 4);
    const to = new Uint32Array(strip.buffer);
    for (let v = 0; v < rows; ++v) {
        for (let u = 0; u < columns; ++u) {
            const [x, y] = storedPosition(orientation, u, top + v, width, height);
            to[v * columns + u] = from[(y - up) * across + (x - left)];
        }
    }
    return strip;
}

async function feedBitmap(engine, bitmap, kind, purpose, orientation) {
    const turned = swapsSides(orientation);
    const width = turned ? bitmap.height : bitmap.width;
    const height = turned ? bitmap.width : bitmap.height;
    const began = engine.beginPixels(purpose, kind, width, height);
    if (!began.ok)
        return began;
    const columns = Math.min(engine.keptColumns(), width);
    const rows = Math.min(engine.keptRows(), height);
    const pixels = new BitmapPixels(bitmap);
    try {
        for (let top = 0; top < rows; top += STRIP_ROWS) {
            const stripRows = Math.min(STRIP_ROWS, rows - top);
            let strip;
            try {
                strip = await uprightStrip(pixels, orientation, top, columns, stripRows);
            } catch {
                strip = null;
            }
            if (!strip)
                return { ok: false, reason: 'o navegador não conseguiu entregar os pixels da imagem' };
            engine.pixelRows(top, strip, columns, stripRows);
        }
    } finally {
        pixels.close();
    }
    return engine.endPixels();
}

// Makes the picture in `bytes` the current one: as stored when `prepare` is null, else prepared
// for the display with its { fill, threshold }. On failure the current picture stays; `size`
// is the picture's own, upright when prepared.
async function readPicture(engine, bytes, prepare) {
    const kind = engine.kind(bytes);
    if (kind === PICTURE_KINDS.bitmap) {
        let outcome;
        if (prepare) {
            engine.setPrepare(prepare.fill, prepare.threshold);
            outcome = engine.prepareBitmap(bytes);
        } else {
            outcome = engine.loadBitmap(bytes);
        }
        return { ...outcome, kind, size: outcome.ok ? bitmapHeaderSize(bytes) : null };
    }
    const purpose = prepare ? PURPOSE_PREPARATION : PURPOSE_CONVERSION;
    const input = forBrowser(bytes, kind);
    const browserTurns = prepare && !input.ownOrientation;
    const bitmap = await decodeInBrowser(input.bytes, browserTurns ? 'from-image' : 'none');
    if (!bitmap)
        return { ok: false, reason: undecodableReason(engine, kind, bytes), kind, size: null };
    const orientation = prepare ? input.orientation : 1;
    try {
        if (prepare)
            engine.setPrepare(prepare.fill, prepare.threshold);
        const outcome = await feedBitmap(engine, bitmap, kind, purpose, orientation);
        const turned = swapsSides(orientation);
        const size = { width: turned ? bitmap.height : bitmap.width,
                       height: turned ? bitmap.width : bitmap.height };
        return { ...outcome, kind, size };
    } finally {
        bitmap.close();
    }
}

function carriesFiles(event) {
    return Boolean(event.dataTransfer) && Array.from(event.dataTransfer.types).includes('Files');
}

function firstFile(transfer) {
    if (!transfer)
        return null;
    if (transfer.files && transfer.files.length > 0)
        return transfer.files[0];
    for (const item of Array.from(transfer.items || [])) {
        if (item.kind === 'file') {
            const file = item.getAsFile();
            if (file)
                return file;
        }
    }
    return null;
}

// Where a paste is text for a text field, not a picture for the page; a field that cannot be
// written in takes none.
function takesText(element) {
    if (!(element instanceof Element))
        return false;
    if (element.isContentEditable)
        return true;
    const field = element.closest('textarea, input');
    if (field === null || field.readOnly || field.disabled)
        return false;
    return field.tagName === 'TEXTAREA' ||
           !['checkbox', 'radio', 'range', 'file', 'button', 'submit', 'reset', 'color', 'image']
               .includes(field.type);
}

// A file dropped anywhere on the page and a picture pasted while the focus is not in a text
// field both go to `open(file, where)`, `where` being the element it was dropped on or pasted
// into; a paste with no file in it goes to `nothing()`.
function watchPictureInputs({ open, nothing, dropping }) {
    let depth = 0;
    const leave = () => {
        depth = 0;
        dropping(false);
    };
    document.addEventListener('dragenter', event => {
        if (!carriesFiles(event))
            return;
        event.preventDefault();
        ++depth;
        dropping(true);
    });
    document.addEventListener('dragover', event => {
        if (!carriesFiles(event))
            return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
    });
    document.addEventListener('dragleave', event => {
        if (!carriesFiles(event))
            return;
        depth = Math.max(0, depth - 1);
        if (depth === 0)
            dropping(false);
    });
    document.addEventListener('drop', event => {
        if (!carriesFiles(event))
            return;
        // Otherwise the browser leaves the page to show the file.
        event.preventDefault();
        leave();
        const file = firstFile(event.dataTransfer);
        if (file)
            open(file, event.target);
    });
    document.addEventListener('paste', event => {
        if (takesText(event.target) || takesText(document.activeElement))
            return;
        event.preventDefault();
        const file = firstFile(event.clipboardData);
        if (file)
            open(file, event.target);
        else
            nothing();
    });
}
