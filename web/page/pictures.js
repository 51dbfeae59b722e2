// Pictures into the engine. Bitmaps, PNG and icons go to our own decoders, as on the desktop;
// every other kind the browser decodes, and its pixels reach the engine as rows of RGBA, a strip at a time, so
// that the page holds no more than one strip beside the browser's own copy of the picture.
// A picture whose pixels stopped coming half way never reaches the engine's current picture.

const STRIP_ROWS = 64;

const BROWSER_KIND_NAMES = new Map([
    [PICTURE_KINDS.gif, 'a imagem GIF'],
    [PICTURE_KINDS.jpeg, 'a imagem JPEG'],
]);

function undecodableReason(engine, kind, bytes) {
    if (BROWSER_KIND_NAMES.has(kind))
        return `não foi possível ler ${BROWSER_KIND_NAMES.get(kind)}: o navegador não a decodifica`;
    return engine.whyUnknown(bytes);
}

// ---- Pixels out of the browser --------------------------------------------------------------

// Colours as the file stores them: no colour management and no premultiplied alpha, as our own
// decoders read them. The pixels come as stored: the engine's copy of a JPEG says upright,
// since Chromium turns a picture by its Exif orientation even when asked not to.
async function decodeInBrowser(bytes) {
    try {
        return await createImageBitmap(new Blob([bytes]), {
            imageOrientation: 'from-image',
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

// The stored rows the engine keeps, a strip at a time; the engine turns them as it needs, and
// `end` says what the picture becomes once its rows are in.
async function feedBitmap(engine, bitmap, kind, purpose, orientation, end = () => engine.endPixels()) {
    const began = engine.beginPixels(purpose, kind, bitmap.width, bitmap.height, orientation);
    if (!began.ok)
        return began;
    const columns = Math.min(engine.keptColumns(), bitmap.width);
    const rows = Math.min(engine.keptRows(), bitmap.height);
    const pixels = new BitmapPixels(bitmap);
    try {
        for (let top = 0; top < rows; top += STRIP_ROWS) {
            const stripRows = Math.min(STRIP_ROWS, rows - top);
            let strip;
            try {
                strip = await pixels.read(0, top, columns, stripRows);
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
    return end();
}

// ---- Frames out of the browser --------------------------------------------------------------

// The kinds whose files may hold several frames, by the MIME type the browser's ImageDecoder
// takes them as. WebP has no kind of ours; its RIFF header names it.
function animatedType(kind, bytes) {
    if (kind === PICTURE_KINDS.gif)
        return 'image/gif';
    const text = (from, to) => String.fromCharCode(...bytes.subarray(from, to));
    if (kind === PICTURE_KINDS.unknown && bytes.length >= 12 && text(0, 4) === 'RIFF' &&
        text(8, 12) === 'WEBP')
        return 'image/webp';
    return null;
}

// Whether this browser hands over a picture's frames (WebCodecs' ImageDecoder, which Chromium
// has); without it the page converts the first frame only.
function givesFrames() {
    return typeof ImageDecoder === 'function';
}

// The browser's decoder of a picture with several frames, its frames all known; null for a still
// picture, or one the browser reads only whole (its still path then says why it fails).
async function frameDecoder(bytes, kind) {
    const type = animatedType(kind, bytes);
    if (!type || !givesFrames())
        return null;
    let decoder = null;
    try {
        decoder = new ImageDecoder({ data: bytes, type, premultiplyAlpha: 'none',
                                     colorSpaceConversion: 'none', preferAnimation: true });
        await decoder.tracks.ready;
        // The count is final only once the decoder has read the whole file.
        await decoder.completed;
        const track = decoder.tracks.selectedTrack;
        if (track && track.animated && track.frameCount > 1)
            return decoder;
    } catch {
        // The still path below decodes it again and says why it cannot.
    }
    if (decoder)
        decoder.close();
    return null;
}

// Frames kept as the browser decoded them, up to this many pixels in all: the same animation for
// another display or prepared otherwise is then read again without decoding it again.
const KEPT_FRAME_PIXELS = 16 * 1000 * 1000;

// A frame of the decoder's, composed as the browser shows it: { bitmap, delay } with the core's
// delay, or the reason it cannot be had.
async function decodeFrame(engine, decoder, frame) {
    let image;
    try {
        ({ image } = await decoder.decode({ frameIndex: frame }));
    } catch {
        return { ok: false, reason: `o navegador não conseguiu decodificar o quadro ${frame + 1}` };
    }
    // The duration is in microseconds; the file stores hundredths of a second.
    const delay = engine.playedDelay(Math.round((image.duration || 0) / 10000));
    let bitmap;
    try {
        bitmap = await createImageBitmap(image, { premultiplyAlpha: 'none',
                                                  colorSpaceConversion: 'none' });
    } catch {
        bitmap = null;
    } finally {
        image.close();
    }
    if (!bitmap)
        return { ok: false, reason: 'o navegador não conseguiu entregar os pixels da imagem' };
    return { ok: true, bitmap, delay };
}

function releaseFrames(frames) {
    for (const { bitmap } of frames || [])
        bitmap.close();
}

// Every frame into the engine, from the decoder or from the frames kept of an earlier read: the
// animation becomes the picture at hand only once all its frames are in. The count is held to
// the core's limits before the first frame is decoded. Answers the frames kept for the next
// read, when they fit KEPT_FRAME_PIXELS.
async function feedFrames(engine, source, kind, purpose, orientation) {
    const count = source.kept ? source.kept.length : source.decoder.tracks.selectedTrack.frameCount;
    const began = engine.beginAnimation(count);
    if (!began.ok)
        return began;
    let kept = source.kept ? null : [];
    let keptPixels = 0;
    try {
        for (let frame = 0; frame < count; ++frame) {
            const got = source.kept ? { ok: true, ...source.kept[frame] }
                                    : await decodeFrame(engine, source.decoder, frame);
            if (!got.ok)
                return got;
            let outcome;
            try {
                outcome = await feedBitmap(engine, got.bitmap, kind, purpose, orientation,
                                           () => engine.endFrame(got.delay));
            } finally {
                keptPixels += got.bitmap.width * got.bitmap.height;
                if (kept && keptPixels <= KEPT_FRAME_PIXELS) {
                    kept.push({ bitmap: got.bitmap, delay: got.delay });
                } else if (!source.kept) {
                    got.bitmap.close();
                    releaseFrames(kept);
                    kept = null;
                }
            }
            if (!outcome.ok)
                return outcome;
        }
        const ended = engine.endAnimation();
        const answer = ended.ok && kept ? { ...ended, frames: kept } : ended;
        if (answer.frames)
            kept = null;
        return answer;
    } finally {
        releaseFrames(kept);
    }
}

// Makes the picture in `bytes` the current one: as stored when `prepare` is null, else prepared
// for the display with its { fill, threshold, dithering }. On failure the current picture stays;
// `size` is the picture's own, upright when prepared. An animation's frames are each prepared
// alike; `delays` are its frames' delays in milliseconds, `frames` what a later read of the
// same bytes may be given as `kept` (the caller releases them with releaseFrames), and
// `framesMissing` says that this browser gave only the first frame of a picture that may hold
// more.
async function readPicture(engine, bytes, prepare, kept = null) {
    const kind = engine.kind(bytes);
    if (engine.decodesItself(kind)) {
        let outcome;
        if (prepare) {
            engine.setPrepare(prepare.fill, prepare.threshold, prepare.dithering);
            outcome = engine.preparePicture(bytes);
        } else {
            outcome = engine.loadPicture(bytes);
        }
        return { ...outcome, kind, size: outcome.ok ? engine.pictureSize() : null };
    }
    const purpose = prepare ? PURPOSE_PREPARATION : PURPOSE_CONVERSION;
    const copy = engine.browserCopy(bytes, kind);
    if (!copy.ok)
        return { ok: false, reason: copy.reason, kind, size: null };
    const decoder = kept ? null : await frameDecoder(copy.bytes, kind);
    if (kept || decoder) {
        try {
            if (prepare)
                engine.setPrepare(prepare.fill, prepare.threshold, prepare.dithering);
            const outcome = await feedFrames(engine, { kept, decoder }, kind, purpose,
                                             copy.orientation);
            return { ...outcome, kind, size: outcome.ok ? engine.pictureSize() : null,
                     delays: outcome.ok ? engine.animationDelays() : null };
        } finally {
            if (decoder)
                decoder.close();
        }
    }
    // Without the browser's frames a GIF is its first frame, as the browser draws it still.
    const framesMissing = kind === PICTURE_KINDS.gif && !givesFrames();
    const bitmap = await decodeInBrowser(copy.bytes);
    if (!bitmap)
        return { ok: false, reason: undecodableReason(engine, kind, bytes), kind, size: null };
    try {
        if (prepare)
            engine.setPrepare(prepare.fill, prepare.threshold, prepare.dithering);
        const outcome = await feedBitmap(engine, bitmap, kind, purpose, copy.orientation);
        return { ...outcome, kind, size: outcome.ok ? engine.pictureSize() : null, framesMissing };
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
