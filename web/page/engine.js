// The engine's C interface, so that the rest of the page never touches the module's memory: what
// goes in is copied into memory allocated for that one call and freed after it, and what comes
// back is copied out at once, since the next call may reuse it or grow the memory under it.

const PICTURE_KINDS = Object.freeze({ bitmap: 0, png: 1, gif: 2, jpeg: 3, icon: 4, unknown: 5 });
const PURPOSE_CONVERSION = 0;
const PURPOSE_PREPARATION = 1;
const DECODE_OUTCOMES = Object.freeze({ decoded: 0, code: 1, severalPictures: 2, unknownName: 3 });
// The code controls that apply to some forms only, as vb_control_problem numbers them.
const PAGE_CONTROLS = Object.freeze({ imageOnly: 0, pageSafe: 1, name: 2, decimal: 3, lineEnds: 4 });
// How a preparation turns grey into black and white without a threshold, as vb_set_prepare
// numbers them.
const DITHERINGS = Object.freeze({ floydSteinberg: 0, bayer: 1, atkinson: 2 });
// How the page draws the glass, as vb_layout's look says.
const LOOKS = Object.freeze({ lcd: 0, oled: 1, paper: 2 });
// What each pixel of a view is, as vb_view_pixels gives them.
const VIEW_PIXELS = Object.freeze({ off: 0, on: 1, gap: 2 });
// How vb_set_text numbers the text's alignments, TextAlignment's order.
const ALIGNMENTS = Object.freeze({ left: 0, center: 1, right: 2 });
// vb_set_text's number for the BDF font opened, beside the engine's own fonts.
const FILE_FONT = -1;
// The display given by its size rather than by name, in the page's display choice.
const SIZED_DISPLAY = -1;

const utf8Encoder = new TextEncoder();
const utf8Decoder = new TextDecoder('utf-8');

// The fields of vb_layout's PageLayout, 32-bit each, in their order.
const LAYOUT_FIELDS = ['surfaceWidth', 'surfaceHeight', 'drawnWidth', 'displayWidth', 'displayHeight',
                       'uprightWidth', 'uprightHeight', 'skippedRow', 'look', 'codeSizeLimit',
                       'largestSide'];
// The fields of vb_decoded_display's PageDisplay.
const DISPLAY_FIELDS = ['index', 'width', 'height', 'run'];

class VelabrinEngine {
    constructor(module) {
        this.module = module;
        // The display's numbers as the core states them, read again whenever the display changes.
        this.layout = this.numbers(module._vb_layout(), LAYOUT_FIELDS);
        // The displays as the core lists them, the program's own LCD first, and the byte orders
        // of one given by its size.
        this.displays = Object.freeze(Array.from({ length: module._vb_display_count() }, (_, index) =>
            Object.freeze({
                word: this.cString(module._vb_display_word(index)),
                title: this.cString(module._vb_display_title(index)),
                width: module._vb_display_width(index),
                height: module._vb_display_height(index),
            })));
        this.runs = Object.freeze(Array.from({ length: module._vb_run_count() }, (_, run) =>
            this.cString(module._vb_run_phrase(run))));
        this.codeTooLargeReason = this.cString(module._vb_code_too_large_reason());
        // The output forms as the core lists them, in its order, which is the one convert takes.
        this.forms = Object.freeze(Array.from({ length: module._vb_form_count() }, (_, form) =>
            Object.freeze({
                word: this.cString(module._vb_form_word(form)),
                title: this.cString(module._vb_form_title(form)),
                extension: this.cString(module._vb_form_extension(form)),
                text: module._vb_form_is_text(form) === 1,
            })));
        // Our fonts, for the text tool; each is read only when first drawn with.
        this.fonts = Object.freeze(Array.from({ length: module._vb_font_count() }, (_, font) =>
            Object.freeze({
                word: this.cString(module._vb_font_word(font)),
                title: this.cString(module._vb_font_title(font)),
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

    // A struct of 32-bit numbers the engine keeps, by its fields' names.
    numbers(pointer, fields) {
        const at = VelabrinEngine.address(pointer) / 4;
        const numbers = new Int32Array(this.module.HEAPU8.buffer).subarray(at, at + fields.length);
        return Object.freeze(Object.fromEntries(fields.map((field, i) => [field, numbers[i]])));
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

    // `dithering` is one of DITHERINGS, for a picture without a threshold.
    setPrepare(fill, threshold, dithering) {
        this.module._vb_set_prepare(fill ? 1 : 0, threshold === null ? -1 : threshold, dithering);
    }

    // The display every later conversion, preparation and reading is for: displays[index], or
    // for SIZED_DISPLAY one of width × height in the byte order runs[run]; mounted turned by
    // rotation degrees clockwise, then mirrored. The layout follows it; the current picture must
    // be read again for it. Answers the core's title for the display, or the reason it cannot be.
    setDisplay({ index, width, height, run, rotation, flipHorizontal, flipVertical }) {
        const set = this.module._vb_set_display(index, width, height, run, rotation,
                                                flipHorizontal ? 1 : 0, flipVertical ? 1 : 0);
        if (!set)
            return { ok: false, reason: this.reason() };
        this.layout = this.numbers(this.module._vb_layout(), LAYOUT_FIELDS);
        return { ok: true, title: this.cString(this.module._vb_chosen_title()) };
    }

    // Why displays[index] (SIZED_DISPLAY for one given by its size) cannot be mounted turned by
    // `rotation`, or '' when it can.
    rotationProblem(index, rotation) {
        return this.module._vb_rotation_problem(index, rotation) ? '' : this.reason();
    }

    // Why a form cannot be written for the display set, or '' when it can.
    formProblem(form, imageOnly) {
        return this.module._vb_form_problem(form, imageOnly ? 1 : 0) ? '' : this.reason();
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
        this.module._vb_glass_view();
        return { ok: true, bytes, text, glass: this.view() };
    }

    // Why a BDF file of `size` bytes is not opened, or '' when it can be.
    fontFileSizeProblem(size) {
        return this.module._vb_font_file_size_problem(size) ? '' : this.reason();
    }

    // The BDF font that FILE_FONT draws with from now on: '' once it is taken, else why it is
    // no BDF font (the one before stays).
    openFontFile(name, bytes) {
        const opened = this.withText(name, (namePointer, nameSize) =>
            this.withBytes(bytes, (pointer, size) =>
                this.module._vb_open_font_file(namePointer, nameSize, pointer, size)));
        return opened ? '' : this.reason();
    }

    // The text every later conversion draws over the picture: in fonts[font] or FILE_FONT,
    // `factor` times its size, its box from (x, y) on the glass as seen, `alignment` one of
    // ALIGNMENTS. '' when it can be drawn, else the reason, which the conversions give until the
    // text changes.
    setText({ text, font, factor, x, y, alignment, wrap }) {
        const set = this.withText(text, (pointer, size) => this.module._vb_set_text(
            pointer, size, font, factor, x, y, alignment, wrap ? 1 : 0));
        return set ? '' : this.reason();
    }

    // The text tool's font at its size, in the form and with the options given as convert takes
    // them, for the display set.
    fontCode({ form, decimal, invert, imageOnly, pageSafe, lf, name }) {
        const written = this.withText(name, (pointer, size) => this.module._vb_font_code(
            form, decimal ? 1 : 0, invert ? 1 : 0, imageOnly ? 1 : 0, pageSafe ? 1 : 0, lf ? 1 : 0,
            pointer, size));
        return written ? { ok: true, bytes: this.result() } : { ok: false, reason: this.reason() };
    }

    // The surface as RGBA, the layout's surfaceWidth × surfaceHeight, with the text over it.
    surfaceRgba() {
        const { surfaceWidth, surfaceHeight } = this.layout;
        return this.copyOut(this.module._vb_surface_rgba(), surfaceWidth * surfaceHeight * 4);
    }

    // The view the engine made last: { width, height, pixels }, one of VIEW_PIXELS each.
    view() {
        const module = this.module;
        const width = module._vb_view_width();
        const height = module._vb_view_height();
        return { width, height, pixels: this.copyOut(module._vb_view_pixels(), width * height) };
    }

    // A code read back: its picture's bitmap, the picture as a view, and the display it was
    // read for (the one the code names, else the one set), as { index, width, height, run }.
    decoded(outcome) {
        const bitmap = this.result();
        this.module._vb_decoded_view();
        return { outcome, bitmap, picture: this.view(),
                 display: this.numbers(this.module._vb_decoded_display(), DISPLAY_FIELDS) };
    }

    decode(text, name, invert) {
        const module = this.module;
        const textBytes = utf8Encoder.encode(text);
        const outcome = this.withBytes(textBytes, (textPointer, textSize) =>
            this.withText(name, (namePointer, nameSize) =>
                module._vb_decode(textPointer, textSize, namePointer, nameSize, invert ? 1 : 0)));
        if (outcome === DECODE_OUTCOMES.decoded)
            return this.decoded(outcome);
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
            return this.decoded(outcome);
        return { outcome, reason: this.reason(), line: 0 };
    }

    decodedPicture() {
        return this.outcome(this.module._vb_decoded_picture());
    }

    // A frame's delay in milliseconds as the core plays it, from the file's hundredths of a
    // second.
    playedDelay(centiseconds) {
        return this.module._vb_played_delay(centiseconds);
    }

    // An animation of `frames` frames about to arrive, each as a picture's pixels through
    // beginPixels and pixelRows, then endFrame; refused before any frame is decoded when it
    // passes the core's limits.
    beginAnimation(frames) {
        return this.outcome(this.module._vb_animation_begin(frames));
    }

    endFrame(delayMs) {
        return this.outcome(this.module._vb_animation_frame(delayMs));
    }

    // The animation that arrived whole becomes the one at hand, its first frame shown.
    endAnimation() {
        return this.outcome(this.module._vb_animation_end());
    }

    // The animation at hand: its frames' delays in milliseconds, none for a still picture.
    animationDelays() {
        return Array.from({ length: this.module._vb_animation_frames() },
                          (_, frame) => this.module._vb_animation_delay(frame));
    }

    // The animation's frame (from 0) as the picture at hand, which surfaceRgba shows.
    showFrame(frame) {
        return this.outcome(this.module._vb_animation_show(frame));
    }

    // Why the form, with image only and delta as asked, cannot write an animation for the
    // display set, or '' when it can.
    animationProblem(form, imageOnly, delta) {
        return this.module._vb_animation_problem(form, imageOnly ? 1 : 0, delta ? 1 : 0)
            ? '' : this.reason();
    }

    // The animation's code, taking the options as convert does, and `delta` for the stream of
    // changes; each frame's glass is then had from frameGlass.
    convertAnimation({ form, decimal, invert, imageOnly, pageSafe, lf, name, delta }) {
        const converted = this.withText(name, (pointer, size) => this.module._vb_animation_convert(
            form, decimal ? 1 : 0, invert ? 1 : 0, imageOnly ? 1 : 0, pageSafe ? 1 : 0,
            lf ? 1 : 0, pointer, size, delta ? 1 : 0));
        if (!converted)
            return { ok: false, reason: this.reason() };
        const bytes = this.result();
        return { ok: true, bytes, text: this.forms[form].text ? utf8Decoder.decode(bytes) : '' };
    }

    // The glass for a frame (from 0) of the last convertAnimation, as view gives it.
    frameGlass(frame) {
        this.module._vb_animation_glass(frame);
        return this.view();
    }
}
