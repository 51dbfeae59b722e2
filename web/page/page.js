// The page: its controls, the pictures it draws, its downloads and the clipboard. One action runs
// at a time, in the order the user asked for them, since each reads the engine's one current
// picture and its one result buffer.

const byId = id => document.getElementById(id);

const ui = {
    message: byId('mensagem'),
    pictureFile: byId('arquivo'),
    openPicture: byId('abrir-imagem'),
    preview: byId('previa'),
    lcd: byId('lcd'),
    lcdCaption: byId('lcd-legenda'),
    views: byId('vistas'),
    display: byId('display'),
    sizeFields: byId('tamanho-campos'),
    width: byId('largura'),
    height: byId('altura'),
    run: byId('ordem'),
    sizeProblem: byId('tamanho-problema'),
    rotations: Array.from(document.querySelectorAll('input[name="rotacao"]')),
    rotationReason: byId('rotacao-motivo'),
    flipHorizontal: byId('espelhar-horizontal'),
    flipVertical: byId('espelhar-vertical'),
    prepare: byId('preparar'),
    fit: byId('ajustar'),
    fill: byId('preencher'),
    diffusion: byId('difusao'),
    atkinson: byId('atkinson'),
    bayer: byId('bayer'),
    fixedThreshold: byId('limiar-fixo'),
    threshold: byId('limiar'),
    thresholdValue: byId('limiar-valor'),
    downloadPrepared: byId('baixar-preparada'),
    form: byId('formato'),
    formReason: byId('formato-motivo'),
    baseHex: byId('base-hex'),
    baseDec: byId('base-dec'),
    baseReason: byId('base-motivo'),
    invert: byId('inverter'),
    imageOnly: byId('somente-imagem'),
    imageOnlyReason: byId('somente-imagem-motivo'),
    pageSafe: byId('pagina-segura'),
    name: byId('nome'),
    nameReason: byId('nome-motivo'),
    nameProblem: byId('nome-problema'),
    lineEnd: byId('fim-de-linha'),
    lineEndReason: byId('fim-de-linha-motivo'),
    convert: byId('converter'),
    code: byId('codigo'),
    copy: byId('copiar'),
    download: byId('baixar'),
    readText: byId('codigo-lido'),
    codeFile: byId('arquivo-codigo'),
    openCode: byId('abrir-codigo'),
    readNameField: byId('nome-lido-campo'),
    readName: byId('nome-lido'),
    readCode: byId('ler-codigo'),
    reason: byId('motivo'),
    readPicture: byId('imagem-lida'),
    readView: byId('vista-lida'),
    downloadBmp: byId('baixar-bmp'),
    useRead: byId('usar-imagem'),
    text: byId('texto'),
    textProblem: byId('texto-problema'),
    font: byId('fonte'),
    fontZone: byId('fonte-zona'),
    fontFile: byId('arquivo-fonte'),
    openFont: byId('abrir-fonte'),
    fontSize: byId('tamanho-fonte'),
    textX: byId('texto-x'),
    textY: byId('texto-y'),
    alignments: Array.from(document.querySelectorAll('input[name="alinhamento"]')),
    wrap: byId('quebrar'),
    downloadFont: byId('baixar-fonte'),
    animation: byId('animacao'),
    previousFrame: byId('quadro-anterior'),
    play: byId('tocar'),
    nextFrame: byId('quadro-seguinte'),
    frameCounter: byId('quadro'),
    deltaField: byId('mudancas-campo'),
    delta: byId('mudancas'),
    deltaReason: byId('mudancas-motivo'),
};

const STARTUP_BASE = 'imagem';
const PASTED_NAME = 'imagem colada';
// The glass's own colours in either scheme, a pixel off and on: an LCD's dark on greenish
// grey, an OLED's light on black, e-paper's ink on paper.
const GLASS_COLOURS = new Map([
    [LOOKS.lcd, { off: [160, 173, 146], on: [31, 40, 28], look: 'tela-lcd' }],
    [LOOKS.oled, { off: [6, 9, 14], on: [150, 214, 255], look: 'tela-oled' }],
    [LOOKS.paper, { off: [234, 233, 226], on: [26, 26, 30], look: 'tela-papel' }],
]);
// #display's choice of a display given by its size.
const SIZED_CHOICE = 'tamanho';
// #fonte's choice of the BDF file opened, beside the engine's fonts.
const FILE_FONT_CHOICE = 'arquivo';

let engine = null;
// The display's numbers, from the engine once it runs (VelabrinEngine.layout).
let layout = null;
// The output forms, from the engine once it runs (VelabrinEngine.forms).
let forms = [];
// A binary form's bytes shown in the code box, this many to a line.
const DUMP_BYTES_PER_LINE = 16;

const state = {
    // The last picture file opened, kept whole so that changing how it is prepared reads it
    // again from the start; null for the start-up picture.
    // An animation's frames as the browser decoded them, when kept, read again for another
    // display or preparation.
    source: null, // { bytes, name, size, frames }
    prepared: false, // the current picture is a preparation, whose bitmap can be downloaded
    // The display the engine converts for, as displayChoice() gives it; null until it runs.
    display: null,
    displayTitle: '', // the core's title for it
    // Why the display chosen cannot be (a size out of bounds); '' while it can.
    displayProblem: '',
    // { bytes, text, form, decimal, lf, suffix }: exactly what the engine wrote, and the
    // display's part of its download's name
    code: null,
    codeStale: false, // the options changed and could not be converted: the code is older
    glass: null, // the engine's view of what the display shows for the code
    decoded: null, // { bitmap, picture, invert }: the picture as a view
    // The code file's exact text, or a binary one's bytes, and the box's value for it.
    codeFile: null, // { name, text, shown } or { name, bytes, shown }
    readNames: null, // the pictures of the text last read, when it holds several
    chosenReadName: '',
    // Why the text tool's text cannot be drawn; '' while it can.
    textProblem: '',
    // The name of the BDF font file the engine keeps, once one is opened.
    fontFileName: null,
    // The animation at hand, null for a still picture: its frames' delays in milliseconds, the
    // frame shown, whether it plays, its timer, and whether the code is this animation's.
    animation: null, // { delays, frame, playing, timer, converted }
    // This browser gives no frames, and the user has been told.
    framesMissingSaid: false,
    // The user picked how greys turn black and white; until then an animation is dithered in
    // order and a still picture by error diffusion, as velabrin-convert does.
    tonesChosen: false,
};

// ---- Actions, one after another -------------------------------------------------------------

let queue = Promise.resolve();
const waiting = new Set();

function bumpVersion() {
    const root = document.documentElement;
    root.dataset.versao = String((Number(root.dataset.versao) || 0) + 1);
}

// How many actions are asked for and not yet done, in data-ocupado too: a script driving the
// page (the browser test) waits for 0 rather than guess how long the work takes.
let pending = 0;

function setPending(change) {
    pending += change;
    document.documentElement.dataset.ocupado = String(pending);
}

// `key` names a run actOnce is holding a place for; from its start, a change needs a new one.
function act(work, key = null) {
    setPending(+1);
    queue = queue.then(async () => {
        if (key !== null)
            waiting.delete(key);
        try {
            if (!engine)
                return;
            await work();
        } catch (error) {
            say(`Algo deu errado nesta página: ${failureWords(error)}`, 'erro');
        } finally {
            updateControls();
            bumpVersion();
            setPending(-1);
        }
    });
    return queue;
}

// For what follows every keystroke or every step of a slider: one run still waiting reads the
// controls when it starts, so a second one would only repeat it.
function actOnce(key, work) {
    if (waiting.has(key))
        return queue;
    waiting.add(key);
    return act(work, key);
}

// ---- Words ----------------------------------------------------------------------------------

// The engine fails by throwing a bare number or a WebAssembly error, neither of which means
// anything to the user.
function failureWords(error) {
    if (typeof error === 'number' || error instanceof WebAssembly.RuntimeError)
        return 'o conversor parou com um erro interno';
    return error && error.message ? error.message : String(error);
}

// The one answer to what the user did, kept in view at the window's foot wherever they are on
// the page, and read out by screen readers: as soon as they pause for news, at once for a
// refusal or a failure.
function say(text, tone = 'aviso') {
    const failure = tone === 'erro';
    ui.message.setAttribute('aria-live', failure ? 'assertive' : 'polite');
    ui.message.classList.toggle('erro', failure);
    ui.message.textContent = text;
}

// A whole number as Portuguese writes it, 12.345. Intl.NumberFormat would say the same, but
// loading its locale data costs Chromium 25 ms, a fifth of the page's start.
function wholeNumber(count) {
    return String(count).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

function byteCount(count) {
    return count === 1 ? '1 byte' : `${wholeNumber(count)} bytes`;
}

function lineCount(text) {
    let lines = 0;
    for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1))
        ++lines;
    if (text.length > 0 && !text.endsWith('\n'))
        ++lines;
    return lines === 1 ? '1 linha' : `${wholeNumber(lines)} linhas`;
}

// A file's name without its extension; a leading dot belongs to a hidden file's name.
function baseName(fileName) {
    const dot = fileName.lastIndexOf('.');
    const base = dot > 0 ? fileName.slice(0, dot) : fileName;
    return base === '' ? STARTUP_BASE : base;
}

function pictureBase() {
    return state.source ? baseName(state.source.name) : STARTUP_BASE;
}

// The form chosen, as an index into forms; the program's C tables until the engine lists them.
function chosenForm() {
    const at = forms.findIndex(form => form.word === ui.form.value);
    return at === -1 ? 0 : at;
}

// The display's part of a download's name: none for the program's own LCD, its word for one
// the core names, its size for one given by its size.
function displaySuffix() {
    const display = state.display;
    if (!display || display.index === 0)
        return '';
    if (display.index === SIZED_DISPLAY)
        return `_${display.width}x${display.height}`;
    return `_${engine.displays[display.index].word}`;
}

function codeFileName() {
    const form = forms[state.code ? state.code.form : chosenForm()];
    const suffix = state.code ? state.code.suffix : displaySuffix();
    return `${pictureBase()}${suffix}${form ? form.extension : ''}`;
}

// What the page calls the glass: the LCD its layout was made for, any other a display.
function glassNoun() {
    return layout && layout.skippedRow < 0 ? 'display' : 'LCD';
}

const TONE_WORDS = new Map([
    [DITHERINGS.floydSteinberg, 'difusão de erro'],
    [DITHERINGS.atkinson, 'difusão de Atkinson'],
    [DITHERINGS.bayer, 'pontilhado Bayer 8 × 8'],
]);

function prepareWords(prepare) {
    const noun = glassNoun();
    const framing = prepare.fill ? `preenchendo o ${noun}` : `ajustada ao ${noun}`;
    const tones = prepare.threshold === null ? TONE_WORDS.get(prepare.dithering)
                                             : `limiar ${prepare.threshold}`;
    return `${framing}, ${tones}`;
}

function sizeWords(size) {
    return `${size.width} × ${size.height}`;
}

function surfaceWords() {
    return sizeWords({ width: layout.surfaceWidth, height: layout.surfaceHeight });
}

function displayWords() {
    return sizeWords({ width: layout.displayWidth, height: layout.displayHeight });
}

// How the display is mounted, in a few words after its size; '' upright.
function mountingWords(display) {
    const flips = [display.flipHorizontal && 'na horizontal', display.flipVertical && 'na vertical']
        .filter(Boolean);
    const words = [];
    if (display.rotation !== 0)
        words.push(`girado ${display.rotation}°`);
    if (flips.length > 0)
        words.push(`espelhado ${flips.join(' e ')}`);
    return words.join(' e ');
}

// The display as the page's title and introduction name it: the program's own LCD by its size,
// any other by the core's title.
function displayName() {
    return state.display.index === 0 ? `LCD ${displayWords()}` : state.displayTitle;
}

// Pictures drawn one column wider, as the help asks, are right too: that column is never read.
function fitsTheSurface(size) {
    return (size.width === layout.surfaceWidth || size.width === layout.drawnWidth) &&
           size.height === layout.surfaceHeight;
}

function pictureWords(name, size, prepare) {
    if (prepare) {
        const what = size ? `imagem de ${sizeWords(size)} pixels` : 'imagem';
        return `${name}: ${what} preparada para o ${glassNoun()} (${prepareWords(prepare)}).`;
    }
    if (!size)
        return `${name}: imagem convertida.`;
    if (fitsTheSurface(size))
        return `${name}: imagem de ${sizeWords(size)} pixels convertida.`;
    return `${name}: a imagem tem ${sizeWords(size)} pixels, não ${surfaceWords()}; ` +
           'a conversão lê só o canto superior esquerdo (o que faltar fica branco). ' +
           `Para ajustá-la ao ${glassNoun()}, marque Preparar.`;
}

function codeWords() {
    const code = state.code;
    const form = forms[code.form];
    const frames = code.frames > 0
        ? ` da animação de ${wholeNumber(code.frames)} quadros${code.delta ? ', só as mudanças' : ''}`
        : '';
    if (!form.text)
        return `${form.title}${frames} pronto: use Baixar ${codeFileName()}.`;
    const base = code.decimal ? 'decimal' : 'hexadecimal';
    return `Código em ${form.title}${frames} pronto: ${lineCount(code.text)}, ${base}, fim de ` +
           `linha ${code.lf ? 'LF' : 'CR LF'}.`;
}

// What the code box shows for a form that is not text: what it is, and its bytes to look at.
function binaryView(bytes) {
    const lines = [`${byteCount(bytes.length)} binários, na ordem do ${glassNoun()}: use Baixar.`,
                   'Não são texto para copiar; em hexadecimal, para conferir:', ''];
    const hex = value => value.toString(16).toUpperCase().padStart(2, '0');
    for (let at = 0; at < bytes.length; at += DUMP_BYTES_PER_LINE) {
        const row = Array.from(bytes.subarray(at, at + DUMP_BYTES_PER_LINE), hex).join(' ');
        lines.push(`${at.toString(16).toUpperCase().padStart(4, '0')}  ${row}`);
    }
    return lines.join('\n');
}

// ---- Controls -------------------------------------------------------------------------------

// A control that does not apply to the form is disabled, and its value left for when it does;
// `reason` shows the engine's words for why (a control with a hint of its own has none).
function applies(controls, reason, problem) {
    for (const control of controls)
        control.disabled = problem !== '';
    if (reason)
        reason.textContent = problem === '' ? '' : `${problem[0].toUpperCase()}${problem.slice(1)}.`;
}

// Which code controls apply, by the core's rules between the choices, each asked with the form
// and with image only as it applies.
function updateCodeControls() {
    const form = chosenForm();
    const problem = (control, imageOnly) => engine.controlProblem(control, form, imageOnly);
    applies([ui.imageOnly], ui.imageOnlyReason, problem(PAGE_CONTROLS.imageOnly, false));
    const imageOnly = ui.imageOnly.checked && !ui.imageOnly.disabled;
    applies([ui.pageSafe], null, problem(PAGE_CONTROLS.pageSafe, imageOnly));
    applies([ui.name], ui.nameReason, problem(PAGE_CONTROLS.name, imageOnly));
    applies([ui.baseHex, ui.baseDec], ui.baseReason, problem(PAGE_CONTROLS.decimal, imageOnly));
    applies([ui.lineEnd], ui.lineEndReason, problem(PAGE_CONTROLS.lineEnds, imageOnly));
    // The stream of changes is asked about once the form writes animations at all, whose reason
    // #formato-motivo gives.
    const animated = state.animation !== null &&
                     engine.animationProblem(form, imageOnly, false) === '';
    applies([ui.delta], ui.deltaReason, animated ? engine.animationProblem(form, imageOnly, true) : '');
    ui.delta.disabled = !animated || ui.delta.disabled;
}

// A display given by its size takes whole numbers; anything else is a side of 0, which the
// engine refuses with its reason.
function sideFrom(input) {
    const text = input.value.trim();
    return /^[0-9]{1,7}$/.test(text) ? Number(text) : 0;
}

// The display the controls choose, mounted as they say; a rotation that does not apply to it
// is not asked for.
function displayChoice() {
    const sized = ui.display.value === SIZED_CHOICE;
    const listed = engine.displays.findIndex(display => display.word === ui.display.value);
    const rotation = ui.rotations.find(radio => radio.checked && !radio.disabled);
    return {
        index: sized ? SIZED_DISPLAY : Math.max(0, listed),
        width: sideFrom(ui.width),
        height: sideFrom(ui.height),
        run: Number(ui.run.value) || 0,
        rotation: rotation ? Number(rotation.value) : 0,
        flipHorizontal: ui.flipHorizontal.checked,
        flipVertical: ui.flipVertical.checked,
    };
}

function sameDisplay(a, b) {
    const sized = a.index === SIZED_DISPLAY;
    return a.index === b.index && a.rotation === b.rotation &&
           a.flipHorizontal === b.flipHorizontal && a.flipVertical === b.flipVertical &&
           (!sized || (a.width === b.width && a.height === b.height && a.run === b.run));
}

// The display's controls, and the forms the display set can be written in: a rotation or a form
// the core refuses for it is disabled, with the core's reason.
function updateDisplayControls() {
    const sized = ui.display.value === SIZED_CHOICE;
    ui.sizeFields.hidden = !sized;
    const index = sized ? SIZED_DISPLAY
                        : Math.max(0, engine.displays.findIndex(d => d.word === ui.display.value));
    // The turns a display refuses share their reason.
    const refusedTurns = [];
    let turnProblem = '';
    for (const radio of ui.rotations) {
        const problem = engine.rotationProblem(index, Number(radio.value));
        radio.disabled = problem !== '';
        if (problem !== '') {
            refusedTurns.push(`${radio.value}°`);
            turnProblem = problem;
        }
    }
    ui.rotationReason.textContent = turnProblem && `${refusedTurns.join(' e ')}: ${turnProblem}.`;

    const imageOnly = ui.imageOnly.checked;
    const refused = [];
    Array.from(ui.form.options).forEach((option, form) => {
        const problem = engine.formProblem(form, imageOnly) ||
                        (state.animation ? engine.animationProblem(form, imageOnly, false) : '');
        option.disabled = problem !== '';
        if (problem !== '')
            refused.push(`${forms[form].title}: ${problem}.`);
    });
    ui.formReason.textContent = refused.join(' ');
    ui.sizeProblem.textContent = state.displayProblem;
}

// The one place that says which controls can be used, from the choices made and what exists.
function updateControls() {
    // Until the engine runs, the page's own start holds: the LCD, C tables, page-safe off.
    if (engine) {
        updateDisplayControls();
        updateCodeControls();
    }
    ui.display.disabled = engine === null;
    ui.form.disabled = engine === null;
    ui.threshold.disabled = !ui.fixedThreshold.checked;
    ui.thresholdValue.textContent = ui.threshold.value;

    const problem = engine && !ui.name.disabled && ui.name.value !== ''
        ? engine.nameProblem(chosenForm(), ui.name.value) : '';
    ui.nameProblem.textContent = problem;
    ui.name.setAttribute('aria-invalid', problem === '' ? 'false' : 'true');

    const haveCode = state.code !== null;
    // Copied or saved, the code must be the one of the choices shown: while they cannot be
    // converted, the older code stays in sight but cannot leave the page.
    const current = haveCode && !state.codeStale && problem === '';
    ui.convert.disabled = engine === null;
    // Bytes that are not text have no place on the clipboard: the code box shows what they are.
    ui.copy.disabled = !current || !forms[state.code.form].text;
    ui.download.disabled = !current;
    ui.download.textContent = haveCode ? `Baixar ${codeFileName()}` : 'Baixar arquivo';
    ui.code.classList.toggle('antigo', state.codeStale);
    // An animation's preparation is each frame's: no one bitmap stands for it.
    ui.downloadPrepared.disabled = !state.prepared || state.animation !== null;
    ui.downloadBmp.disabled = state.decoded === null;
    ui.useRead.disabled = state.decoded === null;
    ui.readCode.disabled = engine === null;
    ui.readNameField.hidden = state.readNames === null;
    ui.font.disabled = engine === null;
    ui.openFont.disabled = engine === null;
    ui.downloadFont.disabled = engine === null;
    ui.textProblem.textContent = state.textProblem;
    ui.text.setAttribute('aria-invalid', state.textProblem === '' ? 'false' : 'true');

    const animation = state.animation;
    ui.animation.hidden = animation === null;
    ui.deltaField.hidden = animation === null;
    if (animation) {
        ui.play.textContent = animation.playing ? 'Pausar' : 'Tocar';
        ui.frameCounter.textContent = frameWords(animation);
    }
}

function conversionOptions() {
    updateControls();
    // What does not apply to the form is not asked for.
    return {
        form: chosenForm(),
        decimal: ui.baseDec.checked && !ui.baseDec.disabled,
        invert: ui.invert.checked,
        imageOnly: ui.imageOnly.checked && !ui.imageOnly.disabled,
        pageSafe: ui.pageSafe.checked && !ui.pageSafe.disabled,
        lf: ui.lineEnd.value === 'lf' && !ui.lineEnd.disabled,
        name: ui.name.disabled ? '' : ui.name.value,
        delta: state.animation !== null && ui.delta.checked && !ui.delta.disabled,
    };
}

// Null while the picture is taken as it is stored.
function prepareOptions() {
    if (!ui.prepare.checked)
        return null;
    const dithering = ui.bayer.checked ? DITHERINGS.bayer
                    : ui.atkinson.checked ? DITHERINGS.atkinson : DITHERINGS.floydSteinberg;
    return {
        fill: ui.fill.checked,
        threshold: ui.fixedThreshold.checked ? Number(ui.threshold.value) : null,
        dithering,
    };
}

// A position takes whole numbers from 0; anything else is -1, which the engine refuses with its
// reason.
function positionFrom(input) {
    const text = input.value.trim();
    return /^[0-9]{1,7}$/.test(text) ? Number(text) : -1;
}

function chosenFont() {
    if (ui.font.value === FILE_FONT_CHOICE)
        return FILE_FONT;
    return Math.max(0, engine.fonts.findIndex(font => font.word === ui.font.value));
}

// How the page names the font chosen: the title of one of ours, the name of a file.
function fontTitle(font) {
    return font === FILE_FONT ? state.fontFileName : engine.fonts[font].title;
}

function textOptions() {
    const alignment = ui.alignments.find(radio => radio.checked);
    return {
        text: ui.text.value,
        font: chosenFont(),
        factor: Number(ui.fontSize.value) || 1,
        x: positionFrom(ui.textX),
        y: positionFrom(ui.textY),
        alignment: alignment ? Number(alignment.value) : ALIGNMENTS.left,
        wrap: ui.wrap.checked,
    };
}

// ---- Drawing --------------------------------------------------------------------------------

function paint(canvas, rgba, width, height) {
    const context = canvas.getContext('2d');
    context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
}

// A canvas of `width` × `height` picture pixels, its figure as wide as they are drawn.
function sizeView(canvas, width, height) {
    if (canvas.width !== width)
        canvas.width = width;
    if (canvas.height !== height)
        canvas.height = height;
    canvas.closest('figure').style.setProperty('--colunas', String(width));
}

// A view of the engine's (VIEW_PIXELS) in colours: the row the LCD's layout skips as `gap`
// (transparent shows the page through, a visible break between the display rows around it).
function viewRgba(view, off, on, gap) {
    const rgba = new Uint8ClampedArray(view.width * view.height * 4);
    const colours = [off, on, gap];
    view.pixels.forEach((pixel, at) => rgba.set(colours[pixel], at * 4));
    return rgba;
}

function drawPreview() {
    paint(ui.preview, engine.surfaceRgba(), layout.surfaceWidth, layout.surfaceHeight);
}

// The glass as its controller draws the code's bytes, in the display's own colours.
function drawLcd() {
    const glass = state.glass;
    if (!glass)
        return;
    const colours = GLASS_COLOURS.get(layout.look) || GLASS_COLOURS.get(LOOKS.lcd);
    for (const { look } of GLASS_COLOURS.values())
        ui.lcd.classList.toggle(look, look === colours.look);
    sizeView(ui.lcd, glass.width, glass.height);
    paint(ui.lcd, viewRgba(glass, [...colours.off, 255], [...colours.on, 255], [0, 0, 0, 0]),
          glass.width, glass.height);
}

function readPictureSize() {
    const picture = state.decoded ? state.decoded.picture : null;
    return picture ? { width: picture.width, height: picture.height }
                   : { width: layout.surfaceWidth, height: layout.surfaceHeight };
}

// The picture the code stands for, as imagem.bmp holds it: dark where the display is on, or
// off with inversion, and for the LCD the skipped row 8 white.
function drawReadPicture() {
    const size = readPictureSize();
    sizeView(ui.readPicture, size.width, size.height);
    labelView(ui.readPicture, { lida: sizeWords(size) });
    for (const element of document.querySelectorAll('[data-medida="lida"]'))
        element.textContent = sizeWords(size);
    const context = ui.readPicture.getContext('2d');
    if (!state.decoded) {
        context.clearRect(0, 0, size.width, size.height);
        return;
    }
    const white = [255, 255, 255, 255];
    paint(ui.readPicture, viewRgba(state.decoded.picture, white, [0, 0, 0, 255], white),
          size.width, size.height);
}

// Pixels of an integer number of device pixels, as large as the space allows: both views side
// by side when each gets at least three, else one under the other, where two pixels are enough
// and leave the code in sight below them on a phone.
function fitViews() {
    if (!layout)
        return;
    const ratio = window.devicePixelRatio || 1;
    const style = getComputedStyle(ui.views);
    const width = ui.views.clientWidth;
    const gap = parseFloat(style.columnGap) || 0;
    const frame = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--moldura')) || 0;
    // The picture's columns and the glass's, which a quarter turn makes differ.
    const columns = [ui.preview.width, ui.lcd.width];
    const most = Math.round(6 * ratio);
    let scale = Math.floor((width - gap - 4 * frame) * ratio / (columns[0] + columns[1]));
    if (scale < Math.round(3 * ratio))
        scale = Math.min(Math.floor((width - 2 * frame) * ratio / Math.max(...columns)),
                         Math.round(2 * ratio));
    scale = Math.max(1, Math.min(scale, most));
    document.documentElement.style.setProperty('--pixel', `${scale / ratio}px`);
}

function labelView(canvas, words) {
    canvas.setAttribute('aria-label', canvas.dataset.rotulo.replace(/\{(\w+)\}/g,
                                                                    (_, key) => words[key]));
}

// The glass's caption: its size and mounting, and for the LCD's layout the row it skips.
function glassCaption() {
    const mounted = mountingWords(state.display);
    const caption = `No ${glassNoun()} (${displayWords()})${mounted ? `, ${mounted}, como o ` +
        'controlador o desenha' : ''}`;
    return layout.skippedRow < 0 ? caption
                                 : `${caption}: a linha ${layout.skippedRow} da imagem não vai para o LCD`;
}

// The display's numbers wherever the page names them, and the pictures' sizes.
function showLayout() {
    const words = {
        imagem: surfaceWords(), lcd: displayWords(), display: displayName(), tela: glassNoun(),
        preparada: sizeWords({ width: layout.uprightWidth, height: layout.uprightHeight }),
    };
    for (const element of document.querySelectorAll('[data-medida]')) {
        if (element.dataset.medida in words)
            element.textContent = words[element.dataset.medida];
    }
    sizeView(ui.preview, layout.surfaceWidth, layout.surfaceHeight);
    sizeView(ui.lcd, layout.displayWidth, layout.displayHeight + (layout.skippedRow < 0 ? 0 : 1));
    for (const canvas of [ui.preview, ui.lcd])
        labelView(canvas, words);
    ui.lcdCaption.textContent = glassCaption();
    drawReadPicture();
    ui.width.max = String(layout.largestSide);
    ui.height.max = String(layout.largestSide);
    document.title = `Velabrin — imagens para ${displayName()}`;
}

// The displays as the engine lists them, the program's LCD first and chosen, then one given by
// its size; and the byte orders such a display can take.
function showDisplays() {
    const option = (value, text) => Object.assign(document.createElement('option'),
                                                  { value, textContent: text });
    ui.display.replaceChildren(...engine.displays.map(display => option(display.word, display.title)),
                               option(SIZED_CHOICE, 'Outro, pelo tamanho…'));
    ui.display.value = engine.displays[0].word;
    ui.run.replaceChildren(...engine.runs.map((phrase, run) => option(String(run), phrase)));
}

// The forms as the engine lists them; the program's C tables first, as the page starts.
function showForms() {
    ui.form.replaceChildren(...forms.map(form => {
        const option = document.createElement('option');
        option.value = form.word;
        option.textContent = form.title;
        return option;
    }));
    ui.form.value = forms[0].word;
    // Files of every form can be read back.
    const kinds = new Set(ui.codeFile.accept.split(','));
    for (const form of forms)
        kinds.add(form.extension);
    ui.codeFile.accept = [...kinds].join(',');
}

// Our fonts as the engine lists them, the first chosen.
function showFonts() {
    ui.font.replaceChildren(...engine.fonts.map(font => Object.assign(
        document.createElement('option'), { value: font.word, textContent: font.title })));
    ui.font.value = engine.fonts[0].word;
}

// The BDF file opened, in #fonte after our fonts under its own name, and chosen.
function showFontFile(name) {
    let option = Array.from(ui.font.options).find(each => each.value === FILE_FONT_CHOICE);
    if (!option) {
        option = document.createElement('option');
        option.value = FILE_FONT_CHOICE;
        ui.font.append(option);
    }
    // The name is the user's: text, never markup.
    option.textContent = `${name} (BDF)`;
    ui.font.value = FILE_FONT_CHOICE;
}

// A BDF font for the text tool: kept by the engine, which reads it again for each text, and
// then drawn with.
async function openFontFile(file) {
    const name = file.name || 'fonte.bdf';
    const bytes = await boundedFileBytes(file, name, size => engine.fontFileSizeProblem(size));
    if (!bytes)
        return;
    const problem = engine.openFontFile(name, bytes);
    if (problem) {
        say(`${name}: ${problem}`, 'erro');
        return;
    }
    state.fontFileName = name;
    showFontFile(name);
    textAction();
}

// ---- Pictures -------------------------------------------------------------------------------

// After the current picture changed: show it, and convert it.
function pictureChanged() {
    drawPreview();
    return convertNow();
}

function convertNow() {
    const options = conversionOptions();
    // A display that cannot be keeps the code of the one before in sight, but only in sight.
    const animation = state.animation;
    let converted;
    if (state.displayProblem)
        converted = { ok: false, reason: state.displayProblem };
    else
        converted = animation ? engine.convertAnimation(options) : engine.convert(options);
    if (!converted.ok) {
        state.codeStale = state.code !== null;
        return converted.reason;
    }
    state.code = { bytes: converted.bytes, text: converted.text, form: options.form,
                   decimal: options.decimal, lf: options.lf, suffix: displaySuffix(),
                   frames: animation ? animation.delays.length : 0, delta: options.delta };
    state.codeStale = false;
    ui.code.value = forms[options.form].text ? converted.text : binaryView(converted.bytes);
    if (animation) {
        animation.converted = true;
        showFrame();
    } else {
        state.glass = converted.glass;
        drawLcd();
    }
    return '';
}

// ---- Animations -----------------------------------------------------------------------------

// The frames' delays of the picture just read (none for a still one) as the animation at hand:
// the same animation read again (for another display, or prepared) stays at its frame.
function takeAnimation(delays) {
    const before = state.animation;
    if (before)
        clearTimeout(before.timer);
    if (!delays || delays.length < 2) {
        state.animation = null;
        return;
    }
    const same = before !== null && before.delays.length === delays.length;
    state.animation = { delays, frame: same ? before.frame : 0, playing: same ? before.playing : true,
                        timer: 0, converted: false };
}

function frameWords(animation) {
    return `quadro ${wholeNumber(animation.frame + 1)} de ${wholeNumber(animation.delays.length)} · ` +
           `${wholeNumber(animation.delays[animation.frame])} ms`;
}

// The frame at hand in both views: the picture, and the glass as its code draws it.
function showFrame() {
    const animation = state.animation;
    engine.showFrame(animation.frame);
    drawPreview();
    if (animation.converted) {
        state.glass = engine.frameGlass(animation.frame);
        drawLcd();
    }
    ui.frameCounter.textContent = frameWords(animation);
}

// While it plays, the next frame comes after this one's delay.
function schedule() {
    const animation = state.animation;
    if (!animation)
        return;
    clearTimeout(animation.timer);
    animation.timer = animation.playing
        ? setTimeout(() => advance(animation), animation.delays[animation.frame]) : 0;
}

// In turn with the actions, since both read the engine's one current picture; no action of its
// own, so that a page that plays is not busy.
function advance(animation) {
    queue = queue.then(() => {
        if (state.animation !== animation || !animation.playing)
            return;
        animation.frame = (animation.frame + 1) % animation.delays.length;
        try {
            showFrame();
        } catch (error) {
            animation.playing = false;
            updateControls();
            say(`Algo deu errado nesta página: ${failureWords(error)}`, 'erro');
            return;
        }
        schedule();
    });
}

// A step stops the animation at the frame it shows.
function stepFrame(by) {
    const animation = state.animation;
    if (!animation)
        return;
    animation.playing = false;
    schedule();
    const count = animation.delays.length;
    animation.frame = (animation.frame + by + count) % count;
    showFrame();
    say(`Animação parada no ${frameWords(animation)}.`);
}

function togglePlaying() {
    const animation = state.animation;
    if (!animation)
        return;
    animation.playing = !animation.playing;
    schedule();
    say(animation.playing ? 'Animação tocando.' : `Animação parada no ${frameWords(animation)}.`);
}

// What the page says after reading a picture: of an animation, its frames; once, that this
// browser gives no frames for a picture that may have them.
function framesWords(read) {
    if (state.animation)
        return ` Animação de ${wholeNumber(state.animation.delays.length)} quadros.` +
               (ui.bayer.checked && !state.tonesChosen
                    ? ' Ao preparar, o pontilhado ordenado (Bayer) é o de partida: a difusão de ' +
                      'erro faria os pontos andarem de um quadro para o outro.'
                    : '');
    if (read.framesMissing && !state.framesMissingSaid) {
        state.framesMissingSaid = true;
        return ' Este navegador não entrega os quadros de uma animação: só o primeiro é convertido.';
    }
    return '';
}

function conversionFailure(reason) {
    const older = state.code ? ' O código mostrado é o da conversão anterior.' : '';
    return `Não foi possível converter: ${reason}.${older}`;
}

function sayPicture(words, conversionProblem) {
    if (conversionProblem)
        say(`${words} ${conversionFailure(conversionProblem)}`, 'erro');
    else
        say(words);
}

// The picture file at hand from now on, the browser's frames of the one before let go.
function setSource(source) {
    if (state.source)
        releaseFrames(state.source.frames);
    state.source = source;
}

// The file's bytes, or null once the user is told they could not be read.
async function fileBytes(file, name) {
    try {
        return new Uint8Array(await file.arrayBuffer());
    } catch {
        say(`${name}: não foi possível ler o arquivo`, 'erro');
        return null;
    }
}

// The same for a file the engine takes only up to a size: `sizeProblem` says from its size
// alone, before anything is read, why it does not ('' when it does).
async function boundedFileBytes(file, name, sizeProblem) {
    const problem = sizeProblem(file.size);
    if (problem) {
        say(`${name}: ${problem}`, 'erro');
        return null;
    }
    return fileBytes(file, name);
}

// Error diffusion passes a change anywhere on to the pixels after it, so the still parts of an
// animation would crawl from frame to frame: until the user picks, an animation gets the ordered
// dithering and a still picture the diffusion. True when that changed the choice.
function takeDefaultTones(animated) {
    if (state.tonesChosen || ui.fixedThreshold.checked || ui.atkinson.checked)
        return false;
    const tones = animated ? ui.bayer : ui.diffusion;
    if (tones.checked)
        return false;
    tones.checked = true;
    return true;
}

async function openPicture(file) {
    const name = file.name || PASTED_NAME;
    const bytes = await fileBytes(file, name);
    if (!bytes)
        return;
    const prepare = prepareOptions();
    const read = await readPicture(engine, bytes, prepare);
    if (!read.ok) {
        say(`${name}: ${read.reason}`, 'erro');
        return;
    }
    setSource({ bytes, name, size: read.size, frames: read.frames || null });
    takeAnimation(read.delays);
    // Prepared with the other dithering, the frames are prepared again from what was decoded.
    if (takeDefaultTones(state.animation !== null) && prepare !== null)
        return rereadPicture();
    state.prepared = prepare !== null;
    sayPicture(pictureWords(name, read.size, prepare) + framesWords(read), pictureChanged());
    schedule();
}

// A file dropped on Ler código is code to read, unless it is a picture after all; one dropped on
// the font's controls is a font.
async function openDropped(file, where) {
    if (where instanceof Element && ui.fontZone.contains(where))
        return openFontFile(file);
    const forReading = where instanceof Element && where.closest('.bloco-ler') !== null;
    if (forReading) {
        let start;
        try {
            start = new Uint8Array(await file.slice(0, 64).arrayBuffer());
        } catch {
            start = null;
        }
        if (start && (start.length === 0 || engine.kind(start) === PICTURE_KINDS.unknown))
            return openCodeFile(file);
    }
    return openPicture(file);
}

// The display chosen in the controls, when it is not the one set: the engine takes it, and the
// picture at hand is read again for it (prepared again when it was), and converted.
async function changeDisplay() {
    const choice = displayChoice();
    if (sameDisplay(choice, state.display) && state.displayProblem === '')
        return;
    const set = engine.setDisplay(choice);
    if (!set.ok) {
        state.displayProblem = set.reason;
        state.codeStale = state.code !== null;
        say(conversionFailure(set.reason), 'erro');
        return;
    }
    state.display = choice;
    state.displayTitle = set.title;
    state.displayProblem = '';
    layout = engine.layout;
    showLayout();
    fitViews();
    const mounted = mountingWords(choice);
    const chosen = `Display: ${set.title}${mounted ? `, ${mounted}` : ''}.`;
    if (!state.source) {
        const sample = engine.loadSample();
        sayPicture(`${chosen} A imagem inicial está convertida.`,
                   sample.ok ? pictureChanged() : sample.reason);
        return;
    }
    const { bytes, name, frames } = state.source;
    const prepare = state.prepared ? prepareOptions() : null;
    const read = await readPicture(engine, bytes, prepare, frames);
    if (!read.ok) {
        say(`${chosen} ${name}: ${read.reason}`, 'erro');
        return;
    }
    state.source.size = read.size;
    takeAnimation(read.delays);
    sayPicture(`${chosen} ${pictureWords(name, read.size, prepare)}${framesWords(read)}`,
               pictureChanged());
    schedule();
}

// The controls set to a display the engine describes ({ index, width, height, run }).
function showDisplayChoice(display) {
    if (display.index === SIZED_DISPLAY) {
        ui.display.value = SIZED_CHOICE;
        ui.width.value = String(display.width);
        ui.height.value = String(display.height);
        ui.run.value = String(display.run);
    } else {
        ui.display.value = engine.displays[display.index].word;
    }
    updateControls();
}

// The loaded file read again, prepared with the options now chosen or as it is stored.
async function rereadPicture() {
    const prepare = prepareOptions();
    if (!state.source) {
        if (prepare)
            say('Abra uma imagem para prepará-la: a imagem inicial já é do tamanho do LCD.');
        return;
    }
    // Prepare options changed while not preparing change nothing yet.
    if (!prepare && !state.prepared)
        return;
    const { bytes, name, frames } = state.source;
    const read = await readPicture(engine, bytes, prepare, frames);
    if (!read.ok) {
        ui.prepare.checked = state.prepared;
        say(`${name}: ${read.reason}`, 'erro');
        return;
    }
    state.source.size = read.size;
    takeAnimation(read.delays);
    state.prepared = prepare !== null;
    sayPicture(pictureWords(name, read.size, prepare) + framesWords(read), pictureChanged());
    schedule();
}

// The text tool's choices, handed to the engine, which draws them over the picture from now on.
function takeText() {
    state.textProblem = engine.setText(textOptions());
}

function textWords() {
    const options = textOptions();
    if (options.text === '')
        return 'Sem texto sobre a imagem.';
    const size = options.factor > 1 ? ` ${options.factor}×` : '';
    return `Texto sobre a imagem, na fonte ${fontTitle(options.font)}${size}.`;
}

function textAction() {
    takeText();
    drawPreview();
    const problem = convertNow();
    if (problem)
        say(conversionFailure(problem), 'erro');
    else
        say(`${textWords()} ${codeWords()}`);
}

function convertAction() {
    const problem = convertNow();
    if (problem)
        say(conversionFailure(problem), 'erro');
    else
        say(codeWords());
}

// ---- Clipboard and downloads ----------------------------------------------------------------

// Through a copy event the exact text reaches the clipboard; a selected textarea would give LF
// for every CR LF.
function copyThroughEvent(text) {
    let given = false;
    const give = event => {
        event.clipboardData.setData('text/plain', text);
        event.preventDefault();
        given = true;
    };
    document.addEventListener('copy', give, { capture: true, once: true });
    let done = false;
    try {
        done = document.execCommand('copy');
    } catch {
        done = false;
    }
    document.removeEventListener('copy', give, { capture: true });
    return done && given;
}

async function copyCode() {
    if (!state.code || !forms[state.code.form].text)
        return;
    const { text, lf } = state.code;
    let copied = false;
    try {
        await navigator.clipboard.writeText(text);
        copied = true;
    } catch {
        copied = copyThroughEvent(text);
    }
    if (copied) {
        say(`Código copiado (${lineCount(text)}, fim de linha ${lf ? 'LF' : 'CR LF'})`);
        return;
    }
    ui.code.focus();
    ui.code.select();
    say('Não foi possível copiar daqui: o código está selecionado, copie-o com Ctrl+C ' +
        '(assim o fim de linha fica LF).', 'erro');
}

function download(bytes, fileName, type) {
    const address = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement('a');
    link.href = address;
    link.download = fileName;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    // The download has its own hold on the bytes once it starts.
    setTimeout(() => URL.revokeObjectURL(address), 60000);
    say(`${fileName} baixado (${byteCount(bytes.length)}).`);
}

function downloadCode() {
    if (state.code)
        download(state.code.bytes, codeFileName(),
                 forms[state.code.form].text ? 'text/plain' : 'application/octet-stream');
}

function fontFileName(options) {
    const factor = Number(ui.fontSize.value) || 1;
    const size = factor > 1 ? `_${factor}x` : '';
    const font = chosenFont() === FILE_FONT ? baseName(state.fontFileName) : ui.font.value;
    return `fonte_${font}${size}${displaySuffix()}${forms[options.form].extension}`;
}

// The font's tables as velabrin-convert --font writes them, with the code's options.
function downloadFont() {
    const options = conversionOptions();
    const written = engine.fontCode(options);
    if (!written.ok) {
        say(`Não foi possível escrever a fonte: ${written.reason}.`, 'erro');
        return;
    }
    download(written.bytes, fontFileName(options),
             forms[options.form].text ? 'text/plain' : 'application/octet-stream');
}

function downloadPrepared() {
    if (state.prepared && !state.animation)
        download(engine.preparedBitmap(),
                 `${pictureBase()}_${layout.surfaceWidth}x${layout.surfaceHeight}.bmp`, 'image/bmp');
}

// ---- Reading code back ----------------------------------------------------------------------

// The file's own text while the box still shows it: the box gives LF for every CR LF and for
// a lone CR, which would move the lines a reason names.
function textToRead() {
    const file = state.codeFile;
    return file && file.text !== undefined && ui.readText.value === file.shown ? file.text
                                                                              : ui.readText.value;
}

// A binary file's bytes while the box still shows them.
function bytesToRead() {
    const file = state.codeFile;
    return file && file.bytes !== undefined && ui.readText.value === file.shown ? file.bytes : null;
}

// Raw bytes have no sign of what they are: a file is taken as them by the name this page gives
// the form's downloads.
function isRawFile(name) {
    return forms.some(form => !form.text && name.toLowerCase().endsWith(form.extension));
}

function decodeFailed(reason) {
    state.decoded = null;
    drawReadPicture();
    ui.reason.textContent = reason;
    say('O código não foi lido.', 'erro');
}

// Where line `line` (from 1) of the text read starts and ends, as offsets into the box: the box
// shows each CR LF as one LF, and the file's own text may have been read instead of its value.
function lineInBox(text, line) {
    let start = 0;
    for (let n = 1; n < line; ++n) {
        const next = text.indexOf('\n', start);
        if (next === -1)
            return null;
        start = next + 1;
    }
    let end = text.indexOf('\n', start);
    if (end === -1)
        end = text.length;
    if (end > start && text[end - 1] === '\r')
        --end;
    const shown = offset => {
        let pairs = 0;
        for (let at = text.indexOf('\r\n'); at !== -1 && at < offset; at = text.indexOf('\r\n', at + 2))
            ++pairs;
        return offset - pairs;
    };
    return { start: shown(start), end: shown(end) };
}

// The line a reason names, selected in the box and scrolled to the middle of it, so that it can
// be mended at once.
function showReadLine(text, line) {
    const range = lineInBox(text, line);
    if (!range)
        return;
    const box = ui.readText;
    box.focus({ preventScroll: true });
    box.setSelectionRange(range.start, range.end);
    const style = getComputedStyle(box);
    const lineHeight = parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.45;
    let before = 0;
    for (let at = box.value.indexOf('\n'); at !== -1 && at < range.start; at = box.value.indexOf('\n', at + 1))
        ++before;
    box.scrollTop = Math.max(0, (before + 0.5) * lineHeight - box.clientHeight / 2);
    box.scrollLeft = 0;
    box.scrollIntoView({ block: 'nearest' });
}

function showReadNames(names) {
    state.readNames = names;
    const choose = document.createElement('option');
    choose.value = '';
    choose.textContent = '— escolha uma imagem —';
    const options = names.map(name => {
        const option = document.createElement('option');
        option.value = name;
        option.textContent = name;
        return option;
    });
    ui.readName.replaceChildren(choose, ...options);
}

function hideReadNames() {
    state.readNames = null;
    ui.readName.replaceChildren();
}

// `switched`: the display was just changed to the one the code names.
async function readCodeNow(switched = false) {
    const bytes = bytesToRead();
    const text = bytes ? '' : textToRead();
    if (!bytes && text.trim() === '') {
        decodeFailed('não há código para ler: cole-o na caixa ou abra um arquivo de código');
        return;
    }
    const name = state.readNames ? ui.readName.value : '';
    const invert = ui.invert.checked;
    let answer;
    try {
        answer = bytes ? engine.decodeRaw(bytes, invert) : engine.decode(text, name, invert);
    } catch (error) {
        decodeFailed(failureWords(error));
        return;
    }
    switch (answer.outcome) {
    case DECODE_OUTCOMES.decoded:
        // Code for another display than the one chosen names it: the page goes over to it, and
        // reads the code again as that display is mounted.
        if (!switched && !sameDisplay({ ...displayChoice(), ...answer.display }, state.display)) {
            showDisplayChoice(answer.display);
            await changeDisplay();
            if (state.displayProblem === '')
                return readCodeNow(true);
        }
        state.decoded = { bitmap: answer.bitmap, picture: answer.picture, invert };
        if (name === '')
            hideReadNames();
        drawReadPicture();
        ui.reason.textContent = '';
        say(`Código lido${name ? ` (imagem ${name})` : ''}` +
            `${switched ? `, para ${state.displayTitle}` : ''}: imagem de ` +
            `${sizeWords(answer.picture)} pixels${invert ? ', invertida' : ''}.`);
        return;
    case DECODE_OUTCOMES.code:
        decodeFailed(answer.line > 0 ? `linha ${answer.line}: ${answer.reason}` : answer.reason);
        if (answer.line > 0)
            showReadLine(text, answer.line);
        return;
    case DECODE_OUTCOMES.severalPictures:
        showReadNames(answer.names);
        // The picture chosen before, when the edited text still holds it.
        if (state.chosenReadName !== '' && answer.names.includes(state.chosenReadName)) {
            ui.readName.value = state.chosenReadName;
            return readCodeNow(switched);
        }
        decodeFailed(`${answer.reason}; escolha uma em Nome`);
        return;
    default:
        decodeFailed(answer.reason);
    }
}

async function openRawFile(file, name) {
    const bytes = await boundedFileBytes(file, name, size => engine.rawSizeProblem(size));
    if (!bytes)
        return;
    ui.readText.value = binaryView(bytes);
    state.codeFile = { name, bytes, shown: ui.readText.value };
    hideReadNames();
    return readCodeNow();
}

async function openCodeFile(file) {
    const name = file.name || 'código';
    if (isRawFile(name))
        return openRawFile(file, name);
    if (file.size > layout.codeSizeLimit) {
        say(`${name}: ${engine.codeTooLargeReason}`, 'erro');
        return;
    }
    let text;
    try {
        text = await file.text();
    } catch {
        say(`${name}: não foi possível ler o arquivo`, 'erro');
        return;
    }
    ui.readText.value = text;
    state.codeFile = { name, text, shown: ui.readText.value };
    hideReadNames();
    return readCodeNow();
}

function useReadPicture() {
    if (!state.decoded)
        return;
    const used = engine.decodedPicture();
    if (!used.ok) {
        say(`Não foi possível usar a imagem lida: ${used.reason}`, 'erro');
        return;
    }
    // From now on it is the picture at hand, as if opened from imagem.bmp.
    setSource({ bytes: state.decoded.bitmap, name: 'imagem.bmp', size: readPictureSize(),
                frames: null });
    takeAnimation(null);
    state.prepared = false;
    ui.prepare.checked = false;
    sayPicture('A imagem lida do código é agora a imagem convertida.', pictureChanged());
}

// ---- Wiring ---------------------------------------------------------------------------------

function chosenFile(input) {
    const file = input.files && input.files.length > 0 ? input.files[0] : null;
    // The same file chosen again is a new choice.
    input.value = '';
    return file;
}

function whenChanged(elements, type, handler) {
    for (const element of elements)
        element.addEventListener(type, handler);
}

function wire() {
    ui.openPicture.addEventListener('click', () => ui.pictureFile.click());
    ui.pictureFile.addEventListener('change', () => {
        const file = chosenFile(ui.pictureFile);
        if (file)
            act(() => openPicture(file));
    });
    watchPictureInputs({
        open: (file, where) => act(() => openDropped(file, where)),
        nothing: () => act(() => say('Não há imagem na área de transferência para colar. ' +
                                     'Para ler código, cole-o em Código para ler.', 'erro')),
        dropping: on => document.body.classList.toggle('soltando', on),
    });

    const displayLive = () => {
        updateControls();
        actOnce('display', changeDisplay);
    };
    whenChanged([ui.display, ui.run, ...ui.rotations, ui.flipHorizontal, ui.flipVertical], 'change',
                displayLive);
    whenChanged([ui.width, ui.height], 'input', displayLive);
    whenChanged([ui.width, ui.height], 'change', displayLive);

    const convertLive = () => {
        updateControls();
        actOnce('converter', convertAction);
    };
    whenChanged([ui.form, ui.baseHex, ui.baseDec, ui.imageOnly, ui.pageSafe, ui.lineEnd], 'change',
                convertLive);
    // A script that empties the field fires only change.
    ui.name.addEventListener('input', convertLive);
    ui.name.addEventListener('change', convertLive);
    ui.invert.addEventListener('change', () => {
        convertLive();
        if (state.decoded)
            act(readCodeNow);
    });
    ui.convert.addEventListener('click', () => act(convertAction));

    ui.prepare.addEventListener('change', () => {
        updateControls();
        act(rereadPicture);
    });
    const reprepare = () => {
        updateControls();
        actOnce('preparar', rereadPicture);
    };
    whenChanged([ui.fit, ui.fill, ui.diffusion, ui.atkinson, ui.bayer, ui.fixedThreshold], 'change',
                reprepare);
    whenChanged([ui.diffusion, ui.atkinson, ui.bayer, ui.fixedThreshold], 'change', () => {
        state.tonesChosen = true;
    });
    whenChanged([ui.threshold], 'input', reprepare);
    whenChanged([ui.threshold], 'change', reprepare);
    ui.downloadPrepared.addEventListener('click', () => act(downloadPrepared));

    ui.copy.addEventListener('click', () => act(copyCode));
    ui.download.addEventListener('click', () => act(downloadCode));

    ui.openCode.addEventListener('click', () => ui.codeFile.click());
    ui.codeFile.addEventListener('change', () => {
        const file = chosenFile(ui.codeFile);
        if (file)
            act(() => openCodeFile(file));
    });
    const readTextEdited = () => {
        if (state.codeFile && ui.readText.value !== state.codeFile.shown)
            state.codeFile = null;
        if (state.readNames) {
            hideReadNames();
            updateControls();
        }
    };
    ui.readText.addEventListener('input', readTextEdited);
    ui.readText.addEventListener('change', readTextEdited);
    ui.readName.addEventListener('change', () => {
        state.chosenReadName = ui.readName.value;
        if (ui.readName.value !== '')
            act(readCodeNow);
    });
    ui.readCode.addEventListener('click', () => act(readCodeNow));
    ui.downloadBmp.addEventListener('click', () => act(() => {
        if (state.decoded)
            download(state.decoded.bitmap, 'imagem.bmp', 'image/bmp');
    }));
    ui.useRead.addEventListener('click', () => act(useReadPicture));

    ui.previousFrame.addEventListener('click', () => act(() => stepFrame(-1)));
    ui.nextFrame.addEventListener('click', () => act(() => stepFrame(+1)));
    ui.play.addEventListener('click', () => act(togglePlaying));
    ui.delta.addEventListener('change', convertLive);

    const textLive = () => actOnce('texto', textAction);
    whenChanged([ui.text, ui.textX, ui.textY], 'input', textLive);
    whenChanged([ui.text, ui.textX, ui.textY, ui.font, ui.fontSize, ...ui.alignments, ui.wrap],
                'change', textLive);
    ui.downloadFont.addEventListener('click', () => act(downloadFont));
    ui.openFont.addEventListener('click', () => ui.fontFile.click());
    ui.fontFile.addEventListener('change', () => {
        const file = chosenFile(ui.fontFile);
        if (file)
            act(() => openFontFile(file));
    });

    // The observer's first call sizes the pictures once the page is laid out.
    if (typeof ResizeObserver === 'function')
        new ResizeObserver(fitViews).observe(ui.views);
    else
        fitViews();
    window.addEventListener('resize', fitViews);
}

async function start() {
    try {
        engine = await VelabrinEngine.start();
    } catch (error) {
        say(`O conversor não pôde ser iniciado neste navegador: ${error && error.message ? error.message : error}`,
            'erro');
        updateControls();
        return;
    }
    layout = engine.layout;
    forms = engine.forms;
    showDisplays();
    showForms();
    showFonts();
    takeText();
    state.display = displayChoice();
    state.displayTitle = engine.displays[0].title;
    showLayout();
    fitViews();
    const sample = engine.loadSample();
    const problem = sample.ok ? pictureChanged() : sample.reason;
    updateControls();
    say(problem
        ? `Não foi possível converter a imagem inicial: ${problem}`
        : `A imagem inicial está convertida. Abra uma imagem de ${surfaceWords()} pixels em preto e ` +
          'branco, ou outra qualquer com Preparar.');
    document.documentElement.dataset.pronto = '1';
    window.velabrinProntoEm = performance.now();
}

wire();
updateControls();
// Whatever the user does before the engine runs waits for it.
queue = start();
