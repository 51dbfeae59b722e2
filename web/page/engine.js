// The engine's C interface, so that the rest of the page never touches the module's memory: what
// goes in is copied into memory allocated for that one call and freed after it, and what comes
// back is copied out at once, since the next call may reuse it or grow the memory under it.

const PICTURE_KINDS = Object.freeze({ bitmap: 0, png: 1, gif: 2, jpeg: 3, icon: 4, unknown: 5 });
const PURPOSE_CONVERSION = 0;
const PURPOSE_PREPARATION = 1;
const DECODE_OUTCOMES = Object.freeze({ decoded: 0, code: 1, severalPictures: 2, unknownName: 3 });
// The code controls that apply to some forms only, as vb_control_problem numbers them.
const PAGE_CONTROLS = Object.freeze({ imageOnly: 0, pageSafe: 1, name: 2, decimal: 3, lineEnds: 4 });

const utf8Encoder = new TextEncoder();
const utf8Decoder = new TextDecoder('utf-8');

// The fields of vb_layout's PageLayout, 32-bit each, in their order.
const LAYOUT_FIELDS = ['surfaceWidth', 'surfaceHeight', 'drawnWidth', 'displayWidth', 'displayHeight',
                       'bankCount', 'bankRows', 'bankColumns', 'skippedRow', 'codeSizeLimit'];

class VelabrinEngine {
    constructor(module) {
        this.module = module;
        // The display's numbers as the core states them, read once.
        const at = VelabrinEngine.address(module._vb_layout()) / 4;
        const numbers = new Int32Array(module.HEAPU8.buffer).subarray(at, at + LAYOUT_FIELDS.length);
        this.layout = Object.freeze(Object.fromEntries(LAYOUT_FIELDS.map((field, i) => [field, numbers[i]])));
        this.codeTooLargeReason = this.cString(module._vb_code_too_large_reason());
        // The output forms as the core lists them, in its order, which is the one convert takes.
        this.forms = Object.freeze(Array.from({ length: module._vb_form_count() }, (_, form) =>
            Object.freeze({
                word: this.cString(module._vb_form_word(form)),
                title: this.cString(module._vb_form_title(form)),
                extension: this.cString(module._vb_form_extension(form)),
                text: module._vb_form_is_text(form) === 1,
            })));
    }

    static async start() {
        if (!window.velabrinStarting)
            throw new Error('o motor da página está faltando');
        return new VelabrinEngine(await window.velabrinStarting);
    }

    // Pointers are unsigned; the glue hands them back as signed 32-bit numbers.
    static address(pointer) {
        return pointer >>> 0;
    }

    withBytes(bytes, use) {
        const module = this.module;
        const pointer = VelabrinEngine.address(module._malloc(Math.max(1, bytes.length)));
        if (pointer === 0)
            throw new Error('não há memória para a imagem');
        try {
            module.HEAPU8.set(bytes, pointer);
            return use(pointer, bytes.length);
        } finally {
            module._free(pointer);
        }
    }

    withText(text, use) {
        return this.withBytes(utf8Encoder.encode(text), use);
    }

    copyOut(pointer, size) {
        const at = VelabrinEngine.address(pointer);
        return this.module.HEAPU8.slice(at, at + size);
    }

    cString(pointer) {
        const heap = this.module.HEAPU8;
        const start = VelabrinEngine.address(pointer);
        let end = start;
        while (end < heap.length && heap[end] !== 0)
            ++end;
        return utf8Decoder.decode(heap.subarray(start, end));
    }

    reason() {
        return this.cString(this.module._vb_reason());
    }

    result() {
        const module = this.module;
        return this.copyOut(module._vb_result_data(), VelabrinEngine.address(module._vb_result_size()));
    }

    outcome(succeeded) {
        return succeeded ? { ok: true, reason: '' } : { ok: false, reason: this.reason() };
    }

    kind(bytes) {
        return this.withBytes(bytes, (pointer, size) => this.module._vb_kind(pointer, size));
    }

    // Why bytes that neither we nor the browser can decode are no picture. When they are code
    // this program wrote, the engine says so and points to Ler código; code is never larger than
    // the code reader's limit, so a large file is not copied in only to hear the plain phrase.
    whyUnknown(bytes) {
        const code = bytes.length > this.layout.codeSizeLimit ? new Uint8Array(0) : bytes;
        this.withBytes(code, (pointer, size) => this.module._vb_why_unknown(pointer, size));
        return this.reason();
    }

    // The bytes the browser is to decode, and how the engine turns the picture it gets upright;
    // refused before the browser decodes anything when the header declares too large a picture.
    browserCopy(bytes, kind) {
        const orientation = this.withBytes(bytes, (pointer, size) =>
            this.module._vb_browser_copy(pointer, size, kind));
        if (orientation === 0)
            return { ok: false, reason: this.reason() };
        return { ok: true, bytes: this.result(), orientation };
    }

    loadSample() {
        return this.outcome(this.module._vb_load_sample());
    }

    // Whether the engine reads pictures of this kind with our own decoders, as the command line
    // does, rather than take the browser's pixels.
    decodesItself(kind) {
        return this.module._vb_decodes_itself(kind) === 1;
    }

    loadPicture(bytes) {
        return this.outcome(this.withBytes(bytes, (pointer, size) =>
            this.module._vb_load_picture(pointer, size)));
    }

    setPrepare(fill, threshold) {
        this.module._vb_set_prepare(fill ? 1 : 0, threshold === null ? -1 : threshold);
    }

    preparePicture(bytes) {
        return this.outcome(this.withBytes(bytes, (pointer, size) =>
            this.module._vb_prepare_picture(pointer, size)));
    }

    preparedBitmap() {
        this.module._vb_prepared_bitmap();
        return this.result();
    }

    // The size as stored; the engine turns a picture for preparation itself.
    beginPixels(purpose, kind, width, height, orientation) {
        return this.outcome(this.module._vb_pixels_begin(purpose, kind, width, height, orientation));
    }

    // The last picture read, as it is seen: its own size, before any preparation.
    pictureSize() {
        return { width: this.module._vb_picture_width(), height: this.module._vb_picture_height() };
    }

    keptColumns() {
        return this.module._vb_pixels_kept_columns();
    }

    keptRows() {
        return this.module._vb_pixels_kept_rows();
    }

    // `rows` rows of `columns` RGBA pixels each, the first of them being row `top`.
    pixelRows(top, rgba, columns, rows) {
        const rowBytes = columns * 4;
        this.withBytes(rgba.subarray(0, rowBytes * rows), pointer => {
            for (let row = 0; row < rows; ++row)
                this.module._vb_pixels_row(top + row, pointer + row * rowBytes, columns);
        });
    }

    endPixels() {
        return this.outcome(this.module._vb_pixels_end());
    }

    nameProblem(form, name) {
        const fine = this.withText(name, (pointer, size) =>
            this.module._vb_name_problem(form, pointer, size));
        return fine ? '' : this.reason();
    }

    // Why a PAGE_CONTROLS control does not apply to the form (with image only as it applies),
    // or '' when it does.
    controlProblem(control, form, imageOnly) {
        return this.module._vb_control_problem(control, form, imageOnly ? 1 : 0) ? '' : this.reason();
    }

    // The code as the engine wrote it: its bytes for a download, its text for the clipboard
    // (none for a form that is not text). `form` is an index into forms.
    convert({ form, decimal, invert, imageOnly, pageSafe, lf, name }) {
        const converted = this.withText(name, (pointer, size) => this.module._vb_convert(
            form, decimal ? 1 : 0, invert ? 1 : 0, imageOnly ? 1 : 0, pageSafe ? 1 : 0,
            lf ? 1 : 0, pointer, size));
        if (!converted)
            return { ok: false, reason: this.reason() };
        const bytes = this.result();
        const text = this.forms[form].text ? utf8Decoder.decode(bytes) : '';
        return { ok: true, bytes, text, displayBytes: this.displayBytes() };
    }

    surfaceRgba() {
        const { surfaceWidth, surfaceHeight } = this.layout;
        return this.copyOut(this.module._vb_surface_rgba(), surfaceWidth * surfaceHeight * 4);
    }

    displayBytes() {
        return this.copyOut(this.module._vb_display_bytes(), this.layout.bankCount * this.layout.bankColumns);
    }

    decode(text, name, invert) {
        const module = this.module;
        const textBytes = utf8Encoder.encode(text);
        const outcome = this.withBytes(textBytes, (textPointer, textSize) =>
            this.withText(name, (namePointer, nameSize) =>
                module._vb_decode(textPointer, textSize, namePointer, nameSize, invert ? 1 : 0)));
        if (outcome === DECODE_OUTCOMES.decoded)
            return { outcome, bitmap: this.result(), displayBytes: this.displayBytes() };
        const answer = { outcome, reason: this.reason() };
        if (outcome === DECODE_OUTCOMES.code)
            answer.line = module._vb_line();
        if (outcome === DECODE_OUTCOMES.severalPictures) {
            const names = this.cString(module._vb_names());
            answer.names = names === '' ? [] : names.split('\n');
        }
        return answer;
    }

    // Why a file of `size` bytes cannot be a picture's raw bytes, or '' when it can.
    rawSizeProblem(size) {
        return this.module._vb_raw_size_problem(size) ? '' : this.reason();
    }

    // Raw bytes read back, answered as decode answers.
    decodeRaw(bytes, invert) {
        const outcome = this.withBytes(bytes, (pointer, size) =>
            this.module._vb_decode_raw(pointer, size, invert ? 1 : 0));
        if (outcome === DECODE_OUTCOMES.decoded)
            return { outcome, bitmap: this.result(), displayBytes: this.displayBytes() };
        return { outcome, reason: this.reason(), line: 0 };
    }

    decodedPicture() {
        return this.outcome(this.module._vb_decoded_picture());
    }
}
