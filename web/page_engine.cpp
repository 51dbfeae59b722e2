// The page's way into the core: a C interface over the same libraries as velabrin-convert, so
// that the page writes the very bytes the command line writes. The page hands in bytes and
// strings through the module's memory and reads answers back from the buffers kept here; one
// page is one user, so the engine keeps its state in one place.

#include "bitmap_loader.h"
#include "browser_copy.h"
#include "code_forms.h"
#include "code_reader.h"
#include "conversion_request.h"
#include "display_description.h"
#include "display_layout.h"
#include "display_picture.h"
#include "icon_decoder.h"
#include "picture_builder.h"
#include "picture_kind.h"
#include "picture_limits.h"
#include "picture_preparation.h"
#include "picture_surface.h"
#include "png_decoder.h"
#include "sample_picture.h"
#include "table_names.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velabrin {
namespace {

enum Purpose { kConversion = 0, kPreparation = 1 };
enum DecodeOutcome { kDecoded = 0, kCodeProblem = 1, kSeveralPictures = 2, kUnknownName = 3 };

struct Engine {
    PictureSurface surface{kWhite};
    std::vector<std::uint8_t> displayBytes;
    std::array<std::uint8_t, PictureSurface::Width * PictureSurface::Height * 4> surfaceRgba{};
    std::string reason;
    std::vector<std::uint8_t> result;
    std::string names;
    int line = 0;

    PrepareOptions prepare;
    std::vector<std::uint8_t> preparedBitmap;
    std::vector<std::uint8_t> decodedBitmap;

    // The last picture read, upright, as the user knows it: the preview shows only its corner,
    // the preparation turns it into 84 × 49.
    std::int64_t pictureWidth = 0;
    std::int64_t pictureHeight = 0;

    // A picture the browser decoded, arriving row by row.
    std::optional<PictureBuilder> builder;
    std::optional<PicturePreparation> preparation;
    std::vector<PixelColor> row;
};

Engine &State() {
    static Engine engine;
    return engine;
}

int Fail(std::string reason) {
    State().reason = std::move(reason);
    return 0;
}

void SetResult(std::string_view bytes) {
    State().result.assign(bytes.begin(), bytes.end());
}

void SetResult(const std::vector<std::uint8_t> &bytes) {
    State().result = bytes;
}

std::string_view Text(const char *data, std::size_t size) {
    return size == 0 ? std::string_view() : std::string_view(data, size);
}

// The page numbers the kinds in PictureKind's own order.
PictureKind KindFromPage(int kind) {
    return kind >= 0 && kind < static_cast<int>(PictureKind::Unknown)
               ? static_cast<PictureKind>(kind)
               : PictureKind::Unknown;
}

// What engine.js reads from vb_layout, in this order.
struct PageLayout {
    std::int32_t surfaceWidth = PictureSurface::Width;
    std::int32_t surfaceHeight = PictureSurface::Height;
    // Pictures drawn one column wider, as the help asks, are right too.
    std::int32_t drawnWidth = kDrawnWidth;
    std::int32_t displayWidth = kDisplayWidth;
    std::int32_t displayHeight = kDisplayHeight;
    std::int32_t bankCount = kBankCount;
    std::int32_t bankRows = kBankRows;
    std::int32_t bankColumns = kBankColumns;
    std::int32_t skippedRow = kSkippedRow;
    std::int32_t codeSizeLimit = static_cast<std::int32_t>(kCodeSizeLimit);
};

// The kinds our own decoders read in the page too, as in velabrin-convert: bitmaps, PNG (whose
// 16-bit samples a browser rounds another way) and icons, which hold bitmaps and PNG. The
// browser decodes the others.
bool DecodesItself(PictureKind kind) {
    return kind == PictureKind::Bitmap || kind == PictureKind::Png || kind == PictureKind::Icon;
}

// What the page reads: the kinds above and whatever the browser decodes besides.
constexpr char kUnknownKindReason[] =
    "não é uma imagem que esta página leia (bitmap BMP, PNG, GIF, JPEG, ícone, ou outro tipo "
    "que o navegador decodifique, como WebP)";

std::optional<LoadFailure> DecodeItself(ByteSource &source, PictureKind kind, PixelSink &sink) {
    switch (kind) {
    case PictureKind::Bitmap:
        return DecodeBitmap(source, sink);
    case PictureKind::Png:
        return DecodePng(source, sink);
    case PictureKind::Icon:
        return DecodeIcon(source, sink);
    case PictureKind::Gif:
    case PictureKind::Jpeg:
    case PictureKind::Unknown:
        break;
    }
    return LoadFailure{BitmapError::UnknownPictureKind, kUnknownKindReason};
}

// The browser decodes a picture whole to hand over even its corner: up to what the preparation
// streams, as for any picture read whole.
std::optional<LoadFailure> CheckBrowserPictureSize(std::int64_t width, std::int64_t height,
                                                   PictureKind kind) {
    return CheckWholePictureSize(width, height, kind, kStreamedPicturePixels);
}

void SetPictureSize(std::int64_t width, std::int64_t height) {
    State().pictureWidth = width;
    State().pictureHeight = height;
}

// A picture that reached the surface is shown at once, whatever converts it next.
int Show(Picture picture) {
    State().surface.SetPicture(std::move(picture));
    return 1;
}

// What --prepare writes, which then reaches the surface through the bitmap decoder, as the
// command line converts a prepared file.
int ShowPrepared(const DisplayPixels &pixels) {
    Engine &engine = State();
    engine.preparedBitmap = EncodeDisplayBitmap(pixels);
    LoadResult prepared = DecodeBitmap(engine.preparedBitmap.data(), engine.preparedBitmap.size());
    return Show(prepared.takePicture());
}

// The form a page's choice names: its place in kFormChoices, whose order the page lists them in.
const FormChoice &FormFromPage(int form) {
    return form >= 0 && form < static_cast<int>(kFormChoices.size())
               ? kFormChoices[static_cast<std::size_t>(form)]
               : kFormChoices.front();
}

ConversionRequest RequestForForm(int form) {
    const FormChoice &choice = FormFromPage(form);
    ConversionRequest request;
    request.form = choice.form;
    request.language = choice.language;
    return request;
}

// The page's words for the core's rules between the choices, in the names of its controls; its
// controls keep all but a name that breaks a rule from being chosen, and say these words beside
// a control that does not apply.
std::string RequestProblemText(const ConversionRequest &request, const RequestProblem &problem) {
    switch (problem.conflict) {
    case RequestConflict::PageSafeNeedsAssembler:
    case RequestConflict::PageSafeWithImageOnly:
        return "as tabelas seguras entre páginas são de Assembler com declarações";
    case RequestConflict::NameWithImageOnly:
        return "sem declarações não há nomes de tabelas";
    case RequestConflict::AssemblerNeedsTables:
        return "só as tabelas do programa são em Assembler";
    case RequestConflict::ImageOnlyNeedsTables:
        return "só as tabelas do programa, em C ou Assembler, vêm sem declarações";
    case RequestConflict::DecimalInForm:
        return request.form == CodeForm::Xbm
                   ? "quem lê XBM só lê hexadecimal"
                   : "o binário são os próprios bytes, não números escritos";
    case RequestConflict::NameInRaw:
        return "o binário não tem nome: são só os bytes do LCD";
    case RequestConflict::LineEndsInRaw:
        return "o binário não tem linhas";
    case RequestConflict::QuarterTurnOfLayout:
        return "a imagem de 85 × 49 do LCD não gira de lado: escolha o LCD com imagem pixel a "
               "pixel";
    case RequestConflict::TableTooLong:
        return "as tabelas deste display passam de 256 valores, o que o W alcança";
    case RequestConflict::FormNotForDisplay:
        return "o framebuf não tem o formato deste display";
    case RequestConflict::UnusableName:
        break;
    }
    return problem.reason;
}

// The page's code controls that apply to some forms only, each asked about with the choices
// that come before it (engine.js's PAGE_CONTROLS numbers them so).
enum PageControl { kImageOnly = 0, kPageSafe = 1, kName = 2, kDecimal = 3, kLineEnds = 4 };

} // namespace
} // namespace velabrin

using namespace velabrin;

extern "C" {

EMSCRIPTEN_KEEPALIVE const char *vb_reason() {
    return State().reason.c_str();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t *vb_result_data() {
    return State().result.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t vb_result_size() {
    return State().result.size();
}
EMSCRIPTEN_KEEPALIVE int vb_line() {
    return State().line;
}
EMSCRIPTEN_KEEPALIVE const char *vb_names() {
    return State().names.c_str();
}
EMSCRIPTEN_KEEPALIVE int vb_picture_width() {
    return static_cast<int>(State().pictureWidth);
}
EMSCRIPTEN_KEEPALIVE int vb_picture_height() {
    return static_cast<int>(State().pictureHeight);
}

EMSCRIPTEN_KEEPALIVE int vb_kind(const std::uint8_t *data, std::size_t size) {
    MemoryByteSource source(data, size);
    return static_cast<int>(SniffPictureKind(source));
}

// The display's layout from the core's own numbers, so that the page types none of them again.
EMSCRIPTEN_KEEPALIVE const PageLayout *vb_layout() {
    static const PageLayout layout;
    return &layout;
}

EMSCRIPTEN_KEEPALIVE const char *vb_code_too_large_reason() {
    return kCodeTooLargeReason;
}

EMSCRIPTEN_KEEPALIVE int vb_decodes_itself(int kind) {
    return DecodesItself(KindFromPage(kind)) ? 1 : 0;
}

// Content the browser could not decode either: code this program wrote is most often meant for
// reading back.
EMSCRIPTEN_KEEPALIVE int vb_why_unknown(const char *data, std::size_t size) {
    std::string reason = kUnknownKindReason;
    if (size <= kCodeSizeLimit && ReadCode(Text(data, size)).problem != CodeReading::Problem::Code)
        reason += "; é código do Velabrin: para ler a imagem dele, use Ler código";
    return Fail(std::move(reason));
}

EMSCRIPTEN_KEEPALIVE int vb_load_sample() {
    LoadResult loaded = DecodeBitmap(SamplePicture().data(), SamplePicture().size());
    return Show(loaded.takePicture());
}

// A picture of a kind the engine decodes itself, as velabrin-convert converts it.
EMSCRIPTEN_KEEPALIVE int vb_load_picture(const std::uint8_t *data, std::size_t size) {
    MemoryByteSource source(data, size);
    const PictureKind kind = SniffPictureKind(source);
    PictureBuilder builder(PictureExtent::SurfaceCorner, kind);
    if (auto failure = DecodeItself(source, kind, builder))
        return Fail(std::move(failure->reason));
    Picture picture = builder.take();
    SetPictureSize(picture.width(), picture.height());
    return Show(std::move(picture));
}

EMSCRIPTEN_KEEPALIVE void vb_set_prepare(int fill, int threshold) {
    State().prepare =
        PrepareOptions{fill != 0, threshold < 0 ? std::nullopt : std::optional<int>(threshold)};
}

// A picture of a kind the engine decodes itself, as velabrin-convert --prepare prepares it.
EMSCRIPTEN_KEEPALIVE int vb_prepare_picture(const std::uint8_t *data, std::size_t size) {
    Engine &engine = State();
    MemoryByteSource source(data, size);
    const PictureKind kind = SniffPictureKind(source);
    PicturePreparation preparation(engine.prepare, kind);
    if (auto failure = DecodeItself(source, kind, preparation))
        return Fail(std::move(failure->reason));
    // Our decoders of these kinds turn no picture: its stored size is the one it is seen at.
    SetPictureSize(preparation.keptColumns(), preparation.keptRows());
    return ShowPrepared(preparation.result());
}

EMSCRIPTEN_KEEPALIVE int vb_prepared_bitmap() {
    SetResult(State().preparedBitmap);
    return 1;
}

// The bytes to hand the browser for a picture of another kind than bitmap (the result), and how
// our decoder would turn the whole picture upright (1 to 8, Exif's numbers), for
// vb_pixels_begin; 0 with the reason when the header declares a picture too large to decode.
EMSCRIPTEN_KEEPALIVE int vb_browser_copy(const std::uint8_t *data, std::size_t size, int kind) {
    const PictureKind pictureKind = KindFromPage(kind);
    BrowserCopy copy = MakeBrowserCopy(data, size, pictureKind);
    if (auto failure =
            CheckBrowserPictureSize(copy.declaredWidth, copy.declaredHeight, pictureKind))
        return Fail(std::move(failure->reason));
    State().result = std::move(copy.bytes);
    return static_cast<int>(copy.orientation);
}

// The browser decodes every other kind; its pixels come here, as stored, as they would from our
// decoders, a fully transparent one uncovered.
EMSCRIPTEN_KEEPALIVE int vb_pixels_begin(int purpose, int kind, int width, int height,
                                         int orientation) {
    Engine &engine = State();
    engine.builder.reset();
    engine.preparation.reset();
    if (width <= 0 || height <= 0)
        return Fail("a imagem não tem pixels");
    const PictureKind pictureKind = KindFromPage(kind);
    if (auto failure = CheckBrowserPictureSize(width, height, pictureKind))
        return Fail(std::move(failure->reason));
    PixelSink *sink = nullptr;
    if (purpose == kPreparation)
        sink = &engine.preparation.emplace(engine.prepare, pictureKind);
    else
        sink = &engine.builder.emplace(PictureExtent::SurfaceCorner, pictureKind);
    // The conversion reads a picture as stored, the preparation as it is meant to be seen.
    const Orientation turn = purpose == kPreparation && orientation >= 1 && orientation <= 8
                                 ? static_cast<Orientation>(orientation)
                                 : Orientation::Upright;
    if (auto failure = sink->begin(width, height, turn)) {
        engine.builder.reset();
        engine.preparation.reset();
        return Fail(std::move(failure->reason));
    }
    if (SwapsSides(turn))
        SetPictureSize(height, width);
    else
        SetPictureSize(width, height);
    engine.row.resize(static_cast<std::size_t>(sink->keptColumns()));
    return 1;
}

namespace {
PixelSink *Sink() {
    Engine &engine = State();
    if (engine.builder)
        return &*engine.builder;
    if (engine.preparation)
        return &*engine.preparation;
    return nullptr;
}
} // namespace

EMSCRIPTEN_KEEPALIVE int vb_pixels_kept_columns() {
    PixelSink *sink = Sink();
    return sink ? sink->keptColumns() : 0;
}

EMSCRIPTEN_KEEPALIVE int vb_pixels_kept_rows() {
    PixelSink *sink = Sink();
    return sink ? sink->keptRows() : 0;
}

// The sinks take each kept pixel once and nothing outside the kept corner; the page's rows are
// held to that here.
EMSCRIPTEN_KEEPALIVE void vb_pixels_row(int y, const std::uint8_t *rgba, int count) {
    PixelSink *sink = Sink();
    if (sink == nullptr || y < 0 || y >= sink->keptRows() || count <= 0)
        return;
    const int columns = std::min(count, sink->keptColumns());
    std::vector<PixelColor> &row = State().row;
    for (int x = 0; x < columns; ++x) {
        const std::uint8_t *pixel = rgba + 4 * static_cast<std::size_t>(x);
        row[static_cast<std::size_t>(x)] =
            pixel[3] == 0 ? kNoPixel : MakePixelColor(pixel[0], pixel[1], pixel[2]);
    }
    sink->put(0, y, row.data(), columns);
}

EMSCRIPTEN_KEEPALIVE int vb_pixels_end() {
    Engine &engine = State();
    int shown = 0;
    if (engine.builder)
        shown = Show(engine.builder->take());
    else if (engine.preparation)
        shown = ShowPrepared(engine.preparation->result());
    engine.builder.reset();
    engine.preparation.reset();
    return shown != 0 ? 1 : Fail("nenhuma imagem foi recebida");
}

// The forms, each as the core states it once, for the page's list: the word, the title, the
// extension a download takes, and whether it is text.
EMSCRIPTEN_KEEPALIVE int vb_form_count() {
    return static_cast<int>(kFormChoices.size());
}
EMSCRIPTEN_KEEPALIVE const char *vb_form_word(int form) {
    return FormFromPage(form).word;
}
EMSCRIPTEN_KEEPALIVE const char *vb_form_title(int form) {
    return FormFromPage(form).title;
}
EMSCRIPTEN_KEEPALIVE const char *vb_form_extension(int form) {
    return FormFromPage(form).extension;
}
EMSCRIPTEN_KEEPALIVE int vb_form_is_text(int form) {
    return FormIsText(FormFromPage(form).form) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int vb_name_problem(int form, const char *name, std::size_t size) {
    if (auto problem = FormNameProblem(FormFromPage(form).form, Text(name, size)))
        return Fail(std::move(*problem));
    return 1;
}

// Whether one of the page's controls applies to the form, with "image only" as chosen (when it
// applies): the core's own rules, asked with the control turned on; the reason when it does not.
EMSCRIPTEN_KEEPALIVE int vb_control_problem(int control, int form, int imageOnly) {
    ConversionRequest request = RequestForForm(form);
    request.imageOnly = imageOnly != 0;
    switch (control) {
    case kImageOnly:
        request.imageOnly = true;
        break;
    case kPageSafe:
        request.pageSafe = true;
        break;
    case kName:
        request.name = DefaultTableName(request.language);
        break;
    case kDecimal:
        request.base = NumberBase::Decimal;
        break;
    case kLineEnds:
        request.lfLineEnds = true;
        break;
    default:
        return Fail("a página perguntou por uma opção que não existe");
    }
    if (auto problem = CheckRequest(request))
        return Fail(RequestProblemText(request, *problem));
    return 1;
}

// The same conversion as velabrin-convert's, from the same request.
EMSCRIPTEN_KEEPALIVE int vb_convert(int form, int base, int invert, int imageOnly, int pageSafe,
                                    int lf, const char *name, std::size_t nameSize) {
    Engine &engine = State();
    ConversionRequest request = RequestForForm(form);
    request.base = base == 1 ? NumberBase::Decimal : NumberBase::Hexadecimal;
    request.invert = invert != 0;
    request.imageOnly = imageOnly != 0;
    request.pageSafe = pageSafe != 0;
    request.lfLineEnds = lf != 0;
    request.name = Text(name, nameSize);
    if (auto problem = CheckRequest(request))
        return Fail(RequestProblemText(request, *problem));
    Conversion conversion = Convert(request, engine.surface);
    engine.displayBytes = std::move(conversion.bytes);
    SetResult(std::move(conversion.code));
    return 1;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t *vb_surface_rgba() {
    Engine &engine = State();
    std::size_t at = 0;
    for (std::int32_t y = 0; y < PictureSurface::Height; ++y) {
        for (std::int32_t x = 0; x < PictureSurface::Width; ++x) {
            const PixelColor color = engine.surface.Point(x, y);
            engine.surfaceRgba[at++] = static_cast<std::uint8_t>(color & 0xFF);
            engine.surfaceRgba[at++] = static_cast<std::uint8_t>((color >> 8) & 0xFF);
            engine.surfaceRgba[at++] = static_cast<std::uint8_t>((color >> 16) & 0xFF);
            engine.surfaceRgba[at++] = 0xFF;
        }
    }
    return engine.surfaceRgba.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t *vb_display_bytes() {
    Engine &engine = State();
    engine.displayBytes.resize(kBankCount * kBankColumns);
    return engine.displayBytes.data();
}

namespace {
// The picture that bytes read back stand for, as --decode writes it, in the result.
int Decoded(std::vector<std::uint8_t> bytes, bool invert) {
    Engine &engine = State();
    engine.decodedBitmap = EncodeDisplayBitmap(*DisplayFromBytes(bytes, invert));
    engine.displayBytes = std::move(bytes);
    SetResult(engine.decodedBitmap);
    return kDecoded;
}
} // namespace

EMSCRIPTEN_KEEPALIVE int vb_decode(const char *text, std::size_t size, const char *name,
                                   std::size_t nameSize, int invert) {
    Engine &engine = State();
    engine.line = 0;
    engine.names.clear();
    if (size > kCodeSizeLimit) {
        Fail(kCodeTooLargeReason);
        return kCodeProblem;
    }
    const CodeReading reading = nameSize > 0 ? ReadCode(Text(text, size), Text(name, nameSize))
                                             : ReadCode(Text(text, size));
    switch (reading.problem) {
    case CodeReading::Problem::None:
        break;
    case CodeReading::Problem::Code:
        engine.line = reading.line;
        // The page's own hint, in the words of its "Ler código".
        Fail(reading.notText ? reading.reason + ": \"Ler código\" lê " + ReadableCode()
                             : reading.reason);
        return kCodeProblem;
    case CodeReading::Problem::SeveralPictures:
        for (const std::string &each : reading.names) {
            if (!engine.names.empty())
                engine.names += '\n';
            engine.names += each;
        }
        Fail(reading.reason);
        return kSeveralPictures;
    case CodeReading::Problem::UnknownName:
        Fail(reading.reason);
        return kUnknownName;
    }
    return Decoded(reading.bytes, invert != 0);
}

// Raw bytes carry no sign of what they are, so their size is all there is to check, as for
// velabrin-convert --decode --format raw; asked before the file is read, whatever its size.
// A file's size comes as JavaScript's number, which holds any size a file can have whole.
EMSCRIPTEN_KEEPALIVE int vb_raw_size_problem(double size) {
    if (auto problem = RawBytesProblem(static_cast<std::uint64_t>(size)))
        return Fail(*problem);
    return 1;
}

EMSCRIPTEN_KEEPALIVE int vb_decode_raw(const std::uint8_t *data, std::size_t size, int invert) {
    Engine &engine = State();
    engine.line = 0;
    engine.names.clear();
    if (vb_raw_size_problem(static_cast<double>(size)) == 0)
        return kCodeProblem;
    return Decoded(std::vector<std::uint8_t>(data, data + size), invert != 0);
}

EMSCRIPTEN_KEEPALIVE int vb_decoded_picture() {
    Engine &engine = State();
    if (engine.decodedBitmap.empty())
        return Fail("nenhum código foi lido");
    return vb_load_picture(engine.decodedBitmap.data(), engine.decodedBitmap.size());
}

} // extern "C"
