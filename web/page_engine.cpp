// The page's way into the core: a C interface over the same libraries as velabrin-convert, so
// that the page writes the very bytes the command line writes. The page hands in bytes and
// strings through the module's memory and reads answers back from the buffers kept here; one
// page is one user, so the engine keeps its state in one place.

#include "animation_text.h"
#include "bdf_font.h"
#include "bitmap_loader.h"
#include "browser_copy.h"
#include "builtin_fonts.h"
#include "character_set.h"
#include "code_forms.h"
#include "code_reader.h"
#include "conversion_request.h"
#include "display_catalog.h"
#include "display_description.h"
#include "display_layout.h"
#include "display_mounting.h"
#include "display_picture.h"
#include "display_reading.h"
#include "font_tables.h"
#include "gif_animation.h"
#include "glyph_font.h"
#include "icon_decoder.h"
#include "picture_builder.h"
#include "picture_kind.h"
#include "picture_limits.h"
#include "picture_preparation.h"
#include "picture_surface.h"
#include "png_decoder.h"
#include "sample_picture.h"
#include "table_names.h"
#include "text_drawing.h"
#include "text_picture.h"
#include "utf8.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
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
// How the page draws a display's glass: the LCD's dark pixels on grey-green, an OLED's lit ones
// on black, e-paper's ink on paper.
enum Look { kLcdLook = 0, kOledLook = 1, kPaperLook = 2 };
// What a view's pixel is: off, on (dark in a picture), or the picture row the LCD's layout skips.
enum ViewPixel : std::uint8_t { kViewOff = 0, kViewOn = 1, kViewGap = 2 };

// What engine.js reads from vb_layout, in this order: the display chosen, as mounted.
struct PageLayout {
    // The picture the conversion reads (ReadingCorner).
    std::int32_t surfaceWidth = 0;
    std::int32_t surfaceHeight = 0;
    // Pictures drawn one column wider, as the help asks, are right too (the LCD's own layout).
    std::int32_t drawnWidth = 0;
    // The glass.
    std::int32_t displayWidth = 0;
    std::int32_t displayHeight = 0;
    // The picture a preparation makes, before mounting (UprightSize).
    std::int32_t uprightWidth = 0;
    std::int32_t uprightHeight = 0;
    // The picture row the layout skips, or -1 for a display read pixel for pixel.
    std::int32_t skippedRow = -1;
    std::int32_t look = kLcdLook;
    std::int32_t codeSizeLimit = static_cast<std::int32_t>(kCodeSizeLimit);
    // The longest side of a display given by its size.
    std::int32_t largestSide = kLargestDisplaySide;
};

// A display as the page's controls name it, and as vb_decoded_display tells it: its place in
// kDisplays, or -1 for one given by its size, with its sides and its ByteRun.
struct PageDisplay {
    std::int32_t index = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t run = 0;
};

PageLayout LayoutOf(const DisplayDescription &display, const Mounting &mounting) {
    PageLayout layout;
    const PictureSize reading = ReadingSize(display, mounting);
    const PictureSize upright = UprightSize(display, mounting);
    const bool skipsRow = display.mapping == PictureMapping::SkippedRow;
    layout.surfaceWidth = reading.width;
    layout.surfaceHeight = reading.height;
    layout.drawnWidth = skipsRow ? kDrawnWidth : reading.width;
    layout.displayWidth = display.width;
    layout.displayHeight = display.height;
    layout.uprightWidth = upright.width;
    layout.uprightHeight = upright.height;
    layout.skippedRow = skipsRow ? kSkippedRow : -1;
    if (display.oneIsWhite)
        layout.look = kPaperLook;
    else if (display.emitsLight)
        layout.look = kOledLook;
    return layout;
}

// The text tool's choices: its text, drawn in one of our fonts or the BDF file opened, at a
// whole multiple of its size.
struct PageText {
    std::u32string text;
    // How messages name the font: its word, or the file's name.
    std::string fontWord;
    GlyphFont font;
    int factor = 1;
    bool fromFile = false;
    TextPlacement placement;
    // Why the text cannot be drawn (characters the font lacks); empty when it can.
    std::string problem;
};

// Bitmap fonts have no other sizes than their own drawn 2 or 3 times larger; more would not fit
// a line of a small display.
constexpr int kLargestFontFactor = 3;

// vb_set_text's number for the BDF file opened rather than one of our fonts.
constexpr int kFileFont = -1;

// The page keeps every frame of an animation as the surface keeps a picture, its corner for the
// display; past this, a large display's frames would take more memory than a page is given.
constexpr std::int64_t kMostPageFrameBytes = std::int64_t{256} << 20;

// A BDF font of every Unicode character a display could want is a few hundred KiB; the page
// keeps the file whole and reads it again for each text, so far larger ones are refused.
constexpr std::size_t kLargestPageFontFile = 4 * 1024 * 1024;

// The BDF file opened for the text tool, kept whole: each use reads the characters it needs.
struct PageFontFile {
    std::string name;
    std::string text;
};

// A frame of an animation as the surface keeps it, and how long it stays.
struct PageFrame {
    Picture picture;
    int delayMs = 0;
};

struct Engine {
    DisplayDescription display = kLph7xxxDisplay;
    Mounting mounting;
    PageLayout layout = LayoutOf(kLph7xxxDisplay, Mounting{});
    PictureSurface surface{kWhite, ReadingCorner(kLph7xxxDisplay, Mounting{})};
    // What the last conversion sent the display chosen then.
    std::vector<std::uint8_t> displayBytes;
    DisplayDescription convertedDisplay = kLph7xxxDisplay;
    std::vector<std::uint8_t> surfaceRgba;
    // A view's pixels (ViewPixel), one byte each, rows from the top.
    std::vector<std::uint8_t> view;
    std::int32_t viewWidth = 0;
    std::int32_t viewHeight = 0;
    std::string reason;
    std::vector<std::uint8_t> result;
    std::string names;
    int line = 0;

    PrepareOptions prepare;
    std::vector<std::uint8_t> preparedBitmap;
    // The last code read: the picture it stands for, upright, and the display it was read for.
    std::vector<std::uint8_t> decodedBitmap;
    std::optional<DisplayPixels> decodedPicture;
    DisplayDescription decodedDisplay = kLph7xxxDisplay;
    PageDisplay decodedChoice;

    // The last picture read, upright, as the user knows it: the preview shows only its corner,
    // the preparation turns it into the display's picture.
    std::int64_t pictureWidth = 0;
    std::int64_t pictureHeight = 0;

    PageText text;
    std::optional<PageFontFile> fontFile;

    // A picture the browser decoded, arriving row by row.
    std::optional<PictureBuilder> builder;
    std::optional<PicturePreparation> preparation;
    std::vector<PixelColor> row;

    // The last picture handed to the browser, and the size it declares (0 × 0 when none).
    PictureKind declaredKind = PictureKind::Unknown;
    std::int64_t declaredWidth = 0;
    std::int64_t declaredHeight = 0;
    // The animation at hand, empty for a still picture; the frame on the surface; each frame's
    // bytes for the display from the last vb_animation_convert.
    std::vector<PageFrame> frames;
    std::size_t shownFrame = 0;
    std::vector<std::vector<std::uint8_t>> frameBytes;
    // An animation arriving from the browser a frame at a time, which becomes the one at hand
    // only once whole.
    bool animating = false;
    std::vector<PageFrame> arriving;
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

// A picture that reached the surface is shown at once, whatever converts it next; a still
// picture takes the place of the animation at hand.
int Show(Picture picture) {
    Engine &engine = State();
    engine.frames.clear();
    engine.frameBytes.clear();
    engine.surface.SetPicture(std::move(picture));
    return 1;
}

// The surface's corner for the display chosen, which every picture is decoded keeping.
CornerSize Corner() {
    return State().surface.size();
}

// A bitmap the engine wrote itself (the start-up picture, a prepared or a decoded one), read as a
// file of it would be; nothing, with the reason, when it cannot be.
std::optional<Picture> OwnBitmap(const std::uint8_t *data, std::size_t size) {
    MemoryByteSource source(data, size);
    PictureBuilder builder(PictureExtent::SurfaceCorner, PictureKind::Bitmap, Corner());
    if (auto failure = DecodeBitmap(source, builder)) {
        Fail(std::move(failure->reason));
        return std::nullopt;
    }
    return builder.take();
}

int ShowBitmap(const std::uint8_t *data, std::size_t size) {
    std::optional<Picture> picture = OwnBitmap(data, size);
    return picture ? Show(std::move(*picture)) : 0;
}

// What --prepare writes, which then reaches the surface through the bitmap decoder, as the
// command line converts a prepared file.
std::optional<Picture> PreparedPicture(const DisplayPixels &pixels) {
    Engine &engine = State();
    engine.preparedBitmap = EncodePictureFor(engine.display, pixels);
    return OwnBitmap(engine.preparedBitmap.data(), engine.preparedBitmap.size());
}

int ShowPrepared(const DisplayPixels &pixels) {
    std::optional<Picture> picture = PreparedPicture(pixels);
    return picture ? Show(std::move(*picture)) : 0;
}

// The preparation's choices, for the display chosen as it is mounted.
PrepareOptions Preparing() {
    PrepareOptions options = State().prepare;
    options.display = State().display;
    options.mounting = State().mounting;
    return options;
}

// A view of a display's pixels for the page to draw: the LCD's layout shows the row its picture
// skips as a gap between the display rows around it.
void SetView(const DisplayPixels &pixels, bool skipsRow) {
    Engine &engine = State();
    engine.viewWidth = pixels.width();
    engine.viewHeight = pixels.height() + (skipsRow ? 1 : 0);
    engine.view.assign(static_cast<std::size_t>(engine.viewWidth) *
                           static_cast<std::size_t>(engine.viewHeight),
                       kViewGap);
    std::size_t at = 0;
    for (int y = 0; y < engine.viewHeight; ++y) {
        if (skipsRow && y == kSkippedRow) {
            at += static_cast<std::size_t>(engine.viewWidth);
            continue;
        }
        const int row = skipsRow && y > kSkippedRow ? y - 1 : y;
        for (int x = 0; x < engine.viewWidth; ++x)
            engine.view[at++] = pixels.dark(x, row) ? kViewOn : kViewOff;
    }
}

PageDisplay ChoiceOf(const DisplayDescription &display) {
    PageDisplay choice{-1, display.width, display.height, static_cast<std::int32_t>(display.run)};
    if (*display.word != '\0')
        for (std::size_t i = 0; i < kDisplays.size(); ++i)
            if (std::string_view(kDisplays[i].word) == display.word)
                choice.index = static_cast<std::int32_t>(i);
    return choice;
}

const DisplayDescription *ListedDisplay(int index) {
    return index >= 0 && index < static_cast<int>(kDisplays.size())
               ? &kDisplays[static_cast<std::size_t>(index)]
               : nullptr;
}

// The byte orders a display given by its size takes, in ByteRun's own order.
constexpr std::array<ByteRun, 4> kRuns = {ByteRun::PageColumnsTopBit0, ByteRun::PageColumnsTopBit7,
                                          ByteRun::RowsLeftmostBit7, ByteRun::RowsLeftmostBit0};

ByteRun RunFromPage(int run) {
    return run >= 0 && run < static_cast<int>(kRuns.size()) ? kRuns[static_cast<std::size_t>(run)]
                                                            : kRuns.front();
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

// The request for the display chosen, as mounted.
ConversionRequest RequestForDisplay(int form) {
    ConversionRequest request = RequestForForm(form);
    request.display = State().display;
    request.mounting = State().mounting;
    return request;
}

// The request of the code controls' choices, for the display chosen.
ConversionRequest RequestOfChoices(int form, int base, int invert, int imageOnly, int pageSafe,
                                   int lf, std::string_view name) {
    ConversionRequest request = RequestForDisplay(form);
    request.base = base == 1 ? NumberBase::Decimal : NumberBase::Hexadecimal;
    request.invert = invert != 0;
    request.imageOnly = imageOnly != 0;
    request.pageSafe = pageSafe != 0;
    request.lfLineEnds = lf != 0;
    request.name = name;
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

// Why the text tool's text cannot be drawn on the request's glass; empty when it can, or when
// there is none. The command line's refusals, in the page's words.
std::string TextProblem(const ConversionRequest &request) {
    const PageText &chosen = State().text;
    if (!chosen.problem.empty() || chosen.text.empty())
        return chosen.problem;
    const PictureSize glass = UprightSize(request.display, request.mounting);
    if (auto problem = PlacementProblem(chosen.font, chosen.placement, glass.width, glass.height))
        return std::move(*problem);
    return {};
}

// The glass as seen with the text tool's text drawn dark over the picture at hand, as
// velabrin-convert --text draws it over a picture: before the display's mounting turns it.
// Nothing when there is no text to draw.
std::optional<DisplayPixels> GlassWithText(const ConversionRequest &request) {
    const Engine &engine = State();
    if (engine.text.text.empty() || !TextProblem(request).empty())
        return std::nullopt;
    const std::optional<Picture> &picture = engine.surface.picture();
    DisplayPixels glass = picture ? GlassOf(request, *picture) : BlankGlass(request);
    DrawText(glass, engine.text.font, engine.text.text, engine.text.placement);
    return glass;
}

// The picture the conversion reads with the text over it; nothing without text.
std::optional<PictureSurface> SurfaceWithText(const ConversionRequest &request) {
    const std::optional<DisplayPixels> glass = GlassWithText(request);
    if (!glass)
        return std::nullopt;
    PictureSurface surface(kWhite, ReadingCorner(request.display, request.mounting));
    surface.SetPicture(PictureShowing(request, *glass));
    return surface;
}

// Any request whose conversion can be made shows the same glass: a picture's code is what
// changes with the form.
std::optional<ConversionRequest> GlassRequest() {
    ConversionRequest request = RequestForDisplay(0);
    if (CheckRequest(request))
        return std::nullopt;
    return request;
}

// The BDF file's font for `characters`, `factor` times its size and named as velabrin-convert
// names it; nothing, with the reason, for a file that breaks the format's rules or lacks one.
std::optional<GlyphFont> FileFont(const std::u32string &characters, int factor,
                                  std::string &problem) {
    const std::optional<PageFontFile> &file = State().fontFile;
    if (!file) {
        problem = "abra uma fonte BDF";
        return std::nullopt;
    }
    std::string reason;
    std::optional<GlyphFont> font = ReadBdfFont(file->text, characters, reason);
    if (!font) {
        problem = file->name + ": " + reason;
        return std::nullopt;
    }
    if (const std::u32string missing = MissingCharacters(*font, characters); !missing.empty()) {
        problem = MissingCharactersReason(file->name, missing);
        return std::nullopt;
    }
    font->name = BdfFontTitle(file->text, font->height);
    return ScaledFont(*font, factor);
}

// Why the code controls' choices cannot be converted: the core's rules in the page's words, or
// the text tool's refusal; empty when they can.
std::string ChoicesProblem(const ConversionRequest &request) {
    if (auto problem = CheckRequest(request))
        return RequestProblemText(request, *problem);
    return TextProblem(request);
}

// The surface's picture as velabrin-convert converts it, with the text tool's text over it.
Conversion ConvertSurface(const ConversionRequest &request) {
    const std::optional<PictureSurface> withText = SurfaceWithText(request);
    return Convert(request, withText ? *withText : State().surface);
}

// What the glass shows for bytes sent to the display last converted for.
void GlassView(const std::vector<std::uint8_t> &bytes) {
    const DisplayDescription &display = State().convertedDisplay;
    std::optional<DisplayPixels> glass = DisplayFromBytes(display, bytes, false);
    if (!glass)
        glass.emplace(display.width, display.height);
    SetView(*glass, display.mapping == PictureMapping::SkippedRow);
}

// Why an animation of `frames` frames on a screen of width × height cannot be read, in the words
// velabrin-convert --frames --prepare has for a GIF past the core's limits (the browser composes
// every frame's whole screen, as a preparation does); empty when it can. Checked before any frame
// is decoded; a screen of 0 × 0 is one the file does not declare, checked as each frame arrives.
std::string AnimationSizeProblem(PictureKind kind, std::int64_t width, std::int64_t height,
                                 std::int64_t frames) {
    const std::optional<std::string> problem = AnimationExtentProblem(width, height, frames);
    if (!problem)
        return {};
    return (kind == PictureKind::Gif ? "animação GIF grande demais: "
                                     : "animação grande demais: ") +
           *problem;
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

// The display's layout from the core's own numbers, so that the page types none of them again;
// it changes with vb_set_display.
EMSCRIPTEN_KEEPALIVE const PageLayout *vb_layout() {
    return &State().layout;
}

// The displays as the core lists them, the program's own LCD first.
EMSCRIPTEN_KEEPALIVE int vb_display_count() {
    return static_cast<int>(kDisplays.size());
}
EMSCRIPTEN_KEEPALIVE const char *vb_display_word(int index) {
    const DisplayDescription *display = ListedDisplay(index);
    return display ? display->word : "";
}
EMSCRIPTEN_KEEPALIVE const char *vb_display_title(int index) {
    static std::string title;
    const DisplayDescription *display = ListedDisplay(index);
    title = display ? DisplayTitle(*display) : std::string();
    return title.c_str();
}
EMSCRIPTEN_KEEPALIVE int vb_display_width(int index) {
    const DisplayDescription *display = ListedDisplay(index);
    return display ? display->width : 0;
}
EMSCRIPTEN_KEEPALIVE int vb_display_height(int index) {
    const DisplayDescription *display = ListedDisplay(index);
    return display ? display->height : 0;
}

// The display set, as comments and lists name it.
EMSCRIPTEN_KEEPALIVE const char *vb_chosen_title() {
    static std::string title;
    title = DisplayTitle(State().display);
    return title.c_str();
}

// The byte orders of a display given by its size, in the core's words.
EMSCRIPTEN_KEEPALIVE int vb_run_count() {
    return static_cast<int>(kRuns.size());
}
EMSCRIPTEN_KEEPALIVE const char *vb_run_phrase(int run) {
    static std::string phrase;
    phrase = RunPhrase(RunFromPage(run));
    return phrase.c_str();
}

// The display every later conversion, preparation and reading is for: kDisplays[index], or for
// index -1 one of width × height in the byte order `run`; mounted as given. The surface takes
// the display's corner at once; the page reads its picture again to fill it. 0 with the reason
// when a display given by its size cannot be.
EMSCRIPTEN_KEEPALIVE int vb_set_display(int index, int width, int height, int run, int rotation,
                                        int flipHorizontal, int flipVertical) {
    Engine &engine = State();
    DisplayDescription display = kLph7xxxDisplay;
    if (const DisplayDescription *listed = ListedDisplay(index)) {
        display = *listed;
    } else {
        SizedDisplay sized = DisplayOfSize(width, height, RunFromPage(run));
        if (!sized.display)
            return Fail(std::move(sized.problem));
        display = *sized.display;
    }
    engine.display = display;
    engine.mounting =
        Mounting{IsRotation(rotation) ? rotation : 0, flipHorizontal != 0, flipVertical != 0};
    engine.layout = LayoutOf(engine.display, engine.mounting);
    engine.surface.setSize(ReadingCorner(engine.display, engine.mounting));
    return 1;
}

// Why the display kDisplays[index] (a display given by its size for -1) cannot be mounted
// turned by `rotation`, or 1 when it can.
EMSCRIPTEN_KEEPALIVE int vb_rotation_problem(int index, int rotation) {
    ConversionRequest request;
    if (const DisplayDescription *listed = ListedDisplay(index))
        request.display = *listed;
    else
        request.display.mapping = PictureMapping::OneToOne;
    request.mounting.rotation = rotation;
    if (auto problem = CheckRequest(request))
        return Fail(RequestProblemText(request, *problem));
    return 1;
}

// Why the form cannot be written for the display chosen, or 1 when it can; with "image only"
// as chosen where it applies to the form.
EMSCRIPTEN_KEEPALIVE int vb_form_problem(int form, int imageOnly) {
    ConversionRequest request = RequestForForm(form);
    request.imageOnly = imageOnly != 0;
    // Image only waits for a form it applies to, and the page does not ask for it there.
    if (CheckRequest(request))
        request.imageOnly = false;
    request.display = State().display;
    request.mounting = State().mounting;
    if (auto problem = CheckRequest(request))
        return Fail(RequestProblemText(request, *problem));
    return 1;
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
    const std::string_view text = Text(data, size);
    if (size <= kCodeSizeLimit &&
        ReadCode(text, std::nullopt, DisplayNamedInCode(text).value_or(State().display)).problem !=
            CodeReading::Problem::Code)
        reason += "; é código do Velabrin: para ler a imagem dele, use Ler código";
    return Fail(std::move(reason));
}

EMSCRIPTEN_KEEPALIVE int vb_load_sample() {
    return ShowBitmap(SamplePicture().data(), SamplePicture().size());
}

// A picture of a kind the engine decodes itself, as velabrin-convert converts it.
EMSCRIPTEN_KEEPALIVE int vb_load_picture(const std::uint8_t *data, std::size_t size) {
    MemoryByteSource source(data, size);
    const PictureKind kind = SniffPictureKind(source);
    PictureBuilder builder(PictureExtent::SurfaceCorner, kind, Corner());
    if (auto failure = DecodeItself(source, kind, builder))
        return Fail(std::move(failure->reason));
    Picture picture = builder.take();
    SetPictureSize(picture.width(), picture.height());
    return Show(std::move(picture));
}

// `dithering` in the order of Dithering, for a picture without a threshold.
EMSCRIPTEN_KEEPALIVE void vb_set_prepare(int fill, int threshold, int dithering) {
    PrepareOptions &prepare = State().prepare;
    prepare.fill = fill != 0;
    prepare.threshold = threshold < 0 ? std::nullopt : std::optional<int>(threshold);
    prepare.dithering = dithering == 1   ? Dithering::Bayer
                        : dithering == 2 ? Dithering::Atkinson
                                         : Dithering::FloydSteinberg;
}

// A picture of a kind the engine decodes itself, as velabrin-convert --prepare prepares it.
EMSCRIPTEN_KEEPALIVE int vb_prepare_picture(const std::uint8_t *data, std::size_t size) {
    MemoryByteSource source(data, size);
    const PictureKind kind = SniffPictureKind(source);
    PicturePreparation preparation(Preparing(), kind);
    if (auto failure = DecodeItself(source, kind, preparation))
        return Fail(std::move(failure->reason));
    // Our decoders of these kinds turn no picture: its stored size is the one it is seen at.
    SetPictureSize(preparation.keptColumns(), preparation.keptRows());
    return ShowPrepared(preparation.result());
}

// The prepared picture, with the text over it as the conversion reads it.
EMSCRIPTEN_KEEPALIVE int vb_prepared_bitmap() {
    const std::optional<ConversionRequest> request = GlassRequest();
    if (const auto glass = request ? GlassWithText(*request) : std::nullopt)
        SetResult(EncodePictureFor(State().display, *glass));
    else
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
    State().declaredKind = pictureKind;
    State().declaredWidth = copy.declaredWidth;
    State().declaredHeight = copy.declaredHeight;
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
    // A file that declares no screen is held to the limits by its frames' own size.
    if (engine.animating)
        if (std::string problem = AnimationSizeProblem(pictureKind, width, height, 1);
            !problem.empty())
            return Fail(std::move(problem));
    PixelSink *sink = nullptr;
    if (purpose == kPreparation)
        sink = &engine.preparation.emplace(Preparing(), pictureKind);
    else
        sink = &engine.builder.emplace(PictureExtent::SurfaceCorner, pictureKind, Corner());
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
    const ConversionRequest request =
        RequestOfChoices(form, base, invert, imageOnly, pageSafe, lf, Text(name, nameSize));
    if (std::string problem = ChoicesProblem(request); !problem.empty())
        return Fail(std::move(problem));
    Conversion conversion = ConvertSurface(request);
    engine.displayBytes = std::move(conversion.bytes);
    engine.convertedDisplay = engine.display;
    SetResult(std::move(conversion.code));
    return 1;
}

// The surface's pixels, its size (the layout's surfaceWidth × surfaceHeight) as RGBA.
EMSCRIPTEN_KEEPALIVE const std::uint8_t *vb_surface_rgba() {
    Engine &engine = State();
    const std::optional<ConversionRequest> request = GlassRequest();
    const std::optional<PictureSurface> withText =
        request ? SurfaceWithText(*request) : std::nullopt;
    const PictureSurface &shown = withText ? *withText : engine.surface;
    const CornerSize size = shown.size();
    engine.surfaceRgba.resize(static_cast<std::size_t>(size.width) *
                              static_cast<std::size_t>(size.height) * 4);
    std::size_t at = 0;
    for (std::int32_t y = 0; y < size.height; ++y) {
        for (std::int32_t x = 0; x < size.width; ++x) {
            const PixelColor color = shown.Point(x, y);
            engine.surfaceRgba[at++] = static_cast<std::uint8_t>(color & 0xFF);
            engine.surfaceRgba[at++] = static_cast<std::uint8_t>((color >> 8) & 0xFF);
            engine.surfaceRgba[at++] = static_cast<std::uint8_t>((color >> 16) & 0xFF);
            engine.surfaceRgba[at++] = 0xFF;
        }
    }
    return engine.surfaceRgba.data();
}

// What the glass shows for the last conversion, as the controller draws it (mounted as it
// was), for vb_view_pixels: a pixel on is lit, or dark on an LCD or e-paper.
EMSCRIPTEN_KEEPALIVE void vb_glass_view() {
    GlassView(State().displayBytes);
}

// The picture the last code read stands for, as the bitmap that vb_decode gave holds it: dark
// pixels on, and for the LCD's layout its skipped row as a gap.
EMSCRIPTEN_KEEPALIVE void vb_decoded_view() {
    Engine &engine = State();
    if (!engine.decodedPicture) {
        engine.view.clear();
        engine.viewWidth = engine.viewHeight = 0;
        return;
    }
    SetView(*engine.decodedPicture, engine.decodedDisplay.mapping == PictureMapping::SkippedRow);
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t *vb_view_pixels() {
    return State().view.data();
}
EMSCRIPTEN_KEEPALIVE int vb_view_width() {
    return State().viewWidth;
}
EMSCRIPTEN_KEEPALIVE int vb_view_height() {
    return State().viewHeight;
}

// The display the last code read was read for, which the code's comment may name.
EMSCRIPTEN_KEEPALIVE const PageDisplay *vb_decoded_display() {
    return &State().decodedChoice;
}

namespace {
// The picture that bytes read back stand for, as --decode writes it, in the result: upright, as
// the display chosen is mounted.
int Decoded(const DisplayDescription &display, const std::vector<std::uint8_t> &bytes,
            bool invert) {
    Engine &engine = State();
    engine.decodedDisplay = display;
    engine.decodedChoice = ChoiceOf(display);
    engine.decodedPicture = Unmount(*DisplayFromBytes(display, bytes, invert), engine.mounting);
    engine.decodedBitmap = EncodePictureFor(display, *engine.decodedPicture);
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
    const std::string_view code = Text(text, size);
    // Code written for another display than the LCD names it, as --decode's options.
    const DisplayDescription display = DisplayNamedInCode(code).value_or(engine.display);
    const CodeReading reading =
        ReadCode(code, nameSize > 0 ? std::optional(Text(name, nameSize)) : std::nullopt, display);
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
    return Decoded(display, reading.bytes, invert != 0);
}

// Raw bytes carry no sign of what they are, so their size is all there is to check, as for
// velabrin-convert --decode --format raw; asked before the file is read, whatever its size.
// A file's size comes as JavaScript's number, which holds any size a file can have whole.
EMSCRIPTEN_KEEPALIVE int vb_raw_size_problem(double size) {
    if (auto problem = RawBytesProblem(static_cast<std::uint64_t>(size), State().display))
        return Fail(*problem);
    return 1;
}

EMSCRIPTEN_KEEPALIVE int vb_decode_raw(const std::uint8_t *data, std::size_t size, int invert) {
    Engine &engine = State();
    engine.line = 0;
    engine.names.clear();
    if (vb_raw_size_problem(static_cast<double>(size)) == 0)
        return kCodeProblem;
    return Decoded(engine.display, std::vector<std::uint8_t>(data, data + size), invert != 0);
}

// Our fonts, for the text tool's list: the word the command line calls each by, and its title.
EMSCRIPTEN_KEEPALIVE int vb_font_count() {
    return static_cast<int>(kBuiltinFonts.size());
}
EMSCRIPTEN_KEEPALIVE const char *vb_font_word(int font) {
    return font >= 0 && font < vb_font_count() ? kBuiltinFonts[static_cast<std::size_t>(font)].word
                                               : "";
}
EMSCRIPTEN_KEEPALIVE const char *vb_font_title(int font) {
    return font >= 0 && font < vb_font_count() ? kBuiltinFonts[static_cast<std::size_t>(font)].title
                                               : "";
}

// Why a BDF file of `size` bytes is not opened, asked before it is read, whatever its size.
EMSCRIPTEN_KEEPALIVE int vb_font_file_size_problem(double size) {
    if (size > static_cast<double>(kLargestPageFontFile))
        return Fail("o arquivo tem mais de " + std::to_string(kLargestPageFontFile >> 20) +
                    " MiB, muito para uma fonte de display");
    return 1;
}

// The BDF font the text tool draws with when vb_set_text is given kFileFont, kept in place of
// the one before once it reads as a BDF font; 0 with the reason when it does not, the one
// before kept.
EMSCRIPTEN_KEEPALIVE int vb_open_font_file(const char *name, std::size_t nameSize, const char *data,
                                           std::size_t size) {
    if (vb_font_file_size_problem(static_cast<double>(size)) == 0)
        return 0;
    const std::string_view text = Text(data, size);
    std::string problem;
    if (!ReadBdfFont(text, std::u32string(), problem))
        return Fail(std::move(problem));
    State().fontFile = PageFontFile{std::string(Text(name, nameSize)), std::string(text)};
    return 1;
}

// The text every later conversion draws over the picture: in kBuiltinFonts[font] (or the BDF
// file opened, for kFileFont) `factor` times its size, its box from (x, y) on the glass as
// seen, `alignment` in TextAlignment's order. Kept even when it cannot be drawn, so that the
// conversions say why until it changes; 0 with the reason then. Empty text draws nothing.
EMSCRIPTEN_KEEPALIVE int vb_set_text(const char *text, std::size_t size, int font, int factor,
                                     int x, int y, int alignment, int wrap) {
    Engine &engine = State();
    PageText &chosen = engine.text;
    chosen = PageText{};
    const std::optional<std::u32string> decoded = DecodeUtf8(Text(text, size));
    const bool fromFile = font == kFileFont;
    const GlyphFont *builtin = fromFile ? nullptr : BuiltinFont(vb_font_word(font));
    if (fromFile && !engine.fontFile)
        chosen.problem = "abra uma fonte BDF";
    else if (!fromFile && builtin == nullptr)
        chosen.problem = "a página não tem essa fonte";
    else if (factor < 1 || factor > kLargestFontFactor)
        chosen.problem =
            "o tamanho da fonte vai de 1 a " + std::to_string(kLargestFontFactor) + " vezes o dela";
    if (!chosen.problem.empty())
        return Fail(chosen.problem);
    // The font's code is asked for whatever the text, so the font is kept first.
    chosen.fontWord = fromFile ? engine.fontFile->name : vb_font_word(font);
    chosen.factor = factor;
    chosen.fromFile = fromFile;
    if (!fromFile)
        chosen.font = ScaledFont(*builtin, factor);
    if (!decoded)
        chosen.problem = "o texto não é UTF-8";
    else if (x < 0 || y < 0)
        chosen.problem = "a posição do texto conta os pixels a partir de 0, 0";
    if (!chosen.problem.empty())
        return Fail(chosen.problem);
    chosen.text = *decoded;
    chosen.placement = TextPlacement{x, y,
                                     alignment == 1   ? TextAlignment::Center
                                     : alignment == 2 ? TextAlignment::Right
                                                      : TextAlignment::Left,
                                     wrap != 0};
    if (fromFile) {
        // The file is read for the text's own characters, as velabrin-convert --text reads it.
        std::optional<GlyphFont> read =
            FileFont(DrawnCharacters(chosen.text), factor, chosen.problem);
        if (!read)
            return Fail(chosen.problem);
        chosen.font = std::move(*read);
        return 1;
    }
    const std::u32string missing = MissingCharacters(chosen.font, chosen.text);
    if (!missing.empty()) {
        chosen.problem = MissingCharactersReason(chosen.fontWord, missing);
        return Fail(chosen.problem);
    }
    return 1;
}

// The text tool's font, at its size, as velabrin-convert --font writes it for the display
// chosen (its usual characters): the same request as a conversion's, checked by the fonts' own
// rules.
EMSCRIPTEN_KEEPALIVE int vb_font_code(int form, int base, int invert, int imageOnly, int pageSafe,
                                      int lf, const char *name, std::size_t nameSize) {
    const PageText &chosen = State().text;
    if (chosen.fontWord.empty())
        return Fail(chosen.problem.empty() ? "escolha uma fonte" : chosen.problem);
    const ConversionRequest request =
        RequestOfChoices(form, base, invert, imageOnly, pageSafe, lf, Text(name, nameSize));
    // The characters --font writes without --chars.
    const std::u32string characters = DefaultCharacters();
    GlyphFont font;
    if (chosen.fromFile) {
        std::string problem;
        std::optional<GlyphFont> read = FileFont(characters, chosen.factor, problem);
        if (!read)
            return Fail(std::move(problem));
        font = std::move(*read);
    } else {
        if (const std::u32string missing = MissingCharacters(chosen.font, characters);
            !missing.empty())
            return Fail(MissingCharactersReason(chosen.fontWord, missing));
        font = FontOfCharacters(chosen.font, characters);
    }
    if (auto problem = CheckFontRequest(request, font))
        return Fail(std::move(problem->reason));
    if (!request.name.empty())
        if (auto problem = FormNameProblem(request.form, request.name))
            return Fail(std::move(*problem));
    SetResult(FontTablesText(request, font));
    return 1;
}

EMSCRIPTEN_KEEPALIVE int vb_decoded_picture() {
    Engine &engine = State();
    if (engine.decodedBitmap.empty())
        return Fail("nenhum código foi lido");
    return ShowBitmap(engine.decodedBitmap.data(), engine.decodedBitmap.size());
}

// A frame's delay as the core plays it, from the file's hundredths of a second.
EMSCRIPTEN_KEEPALIVE int vb_played_delay(int centiseconds) {
    return PlayedDelay(centiseconds);
}

// An animation of `frames` frames is about to arrive from the browser, each through
// vb_pixels_begin and vb_pixels_row, then vb_animation_frame; 0 with the reason, before any frame
// is decoded, when the screen the file declares or its frames pass the core's limits.
EMSCRIPTEN_KEEPALIVE int vb_animation_begin(double frames) {
    Engine &engine = State();
    engine.animating = false;
    engine.arriving.clear();
    engine.builder.reset();
    engine.preparation.reset();
    const std::int64_t count = frames < 1 ? 0 : static_cast<std::int64_t>(std::min(frames, 1e12));
    if (count == 0)
        return Fail("a animação não tem quadros");
    if (std::string problem = AnimationSizeProblem(engine.declaredKind, engine.declaredWidth,
                                                   engine.declaredHeight, count);
        !problem.empty())
        return Fail(std::move(problem));
    // Each frame keeps the screen's part in the corner; a screen the file does not declare may
    // fill the corner.
    const CornerSize corner = Corner();
    const std::int64_t width = engine.declaredWidth > 0
                                   ? std::min<std::int64_t>(engine.declaredWidth, corner.width)
                                   : corner.width;
    const std::int64_t height = engine.declaredHeight > 0
                                    ? std::min<std::int64_t>(engine.declaredHeight, corner.height)
                                    : corner.height;
    if (count * width * height * std::int64_t{sizeof(PixelColor)} > kMostPageFrameBytes)
        return Fail("a animação não cabe na memória desta página: " + std::to_string(count) +
                    " quadros de " + std::to_string(width) + " × " + std::to_string(height) +
                    " pixels passam de " + std::to_string(kMostPageFrameBytes >> 20) + " MiB");
    engine.animating = true;
    engine.arriving.reserve(static_cast<std::size_t>(count));
    return 1;
}

// The frame whose pixels arrived, kept with its delay in milliseconds.
EMSCRIPTEN_KEEPALIVE int vb_animation_frame(int delayMs) {
    Engine &engine = State();
    std::optional<Picture> picture;
    if (!engine.animating)
        return Fail("nenhuma animação está chegando");
    if (engine.builder)
        picture = engine.builder->take();
    else if (engine.preparation)
        picture = PreparedPicture(engine.preparation->result());
    else
        Fail("nenhum quadro foi recebido");
    engine.builder.reset();
    engine.preparation.reset();
    if (!picture) {
        engine.animating = false;
        engine.arriving.clear();
        return 0;
    }
    engine.arriving.push_back(PageFrame{std::move(*picture), delayMs});
    return 1;
}

// The animation that arrived whole becomes the one at hand, its first frame on the surface.
EMSCRIPTEN_KEEPALIVE int vb_animation_end() {
    Engine &engine = State();
    const bool whole = engine.animating && !engine.arriving.empty();
    engine.animating = false;
    if (!whole) {
        engine.arriving.clear();
        return Fail("nenhum quadro foi recebido");
    }
    engine.frames = std::move(engine.arriving);
    engine.arriving.clear();
    engine.frameBytes.clear();
    engine.shownFrame = 0;
    engine.surface.SetPicture(engine.frames.front().picture);
    return 1;
}

EMSCRIPTEN_KEEPALIVE int vb_animation_frames() {
    return static_cast<int>(State().frames.size());
}

EMSCRIPTEN_KEEPALIVE int vb_animation_delay(int frame) {
    const std::vector<PageFrame> &frames = State().frames;
    return frame >= 0 && frame < static_cast<int>(frames.size())
               ? frames[static_cast<std::size_t>(frame)].delayMs
               : 0;
}

// The animation's frame (from 0) on the surface, which the preview shows.
EMSCRIPTEN_KEEPALIVE int vb_animation_show(int frame) {
    Engine &engine = State();
    if (frame < 0 || frame >= static_cast<int>(engine.frames.size()))
        return Fail("a animação não tem esse quadro");
    engine.shownFrame = static_cast<std::size_t>(frame);
    engine.surface.SetPicture(engine.frames[engine.shownFrame].picture);
    return 1;
}

// Why the form, with image only and delta as asked, cannot write an animation for the display
// chosen, or 1 when it can.
EMSCRIPTEN_KEEPALIVE int vb_animation_problem(int form, int imageOnly, int delta) {
    ConversionRequest request = RequestForDisplay(form);
    request.imageOnly = imageOnly != 0;
    if (auto problem = AnimationProblem(request, delta != 0))
        return Fail(std::move(*problem));
    return 1;
}

// The animation's code as velabrin-convert --frames writes it, every frame converted as a still
// picture is, with the text tool's text over each; `delta` for the stream of changes.
EMSCRIPTEN_KEEPALIVE int vb_animation_convert(int form, int base, int invert, int imageOnly,
                                              int pageSafe, int lf, const char *name,
                                              std::size_t nameSize, int delta) {
    Engine &engine = State();
    if (engine.frames.empty())
        return Fail("não há animação para converter");
    const ConversionRequest request =
        RequestOfChoices(form, base, invert, imageOnly, pageSafe, lf, Text(name, nameSize));
    if (std::string problem = ChoicesProblem(request); !problem.empty())
        return Fail(std::move(problem));
    if (auto problem = AnimationProblem(request, delta != 0))
        return Fail(std::move(*problem));
    AnimationText text(request, delta != 0);
    std::vector<std::vector<std::uint8_t>> bytes;
    bytes.reserve(engine.frames.size());
    for (const PageFrame &frame : engine.frames) {
        engine.surface.SetPicture(frame.picture);
        Conversion conversion = ConvertSurface(request);
        text.add(conversion.bytes, frame.delayMs);
        bytes.push_back(std::move(conversion.bytes));
    }
    engine.surface.SetPicture(engine.frames[engine.shownFrame].picture);
    engine.frameBytes = std::move(bytes);
    engine.convertedDisplay = engine.display;
    SetResult(text.text());
    return 1;
}

// What the glass shows for a frame (from 0) of the last vb_animation_convert, for
// vb_view_pixels; a blank glass before the animation is converted.
EMSCRIPTEN_KEEPALIVE void vb_animation_glass(int frame) {
    const Engine &engine = State();
    GlassView(frame >= 0 && frame < static_cast<int>(engine.frameBytes.size())
                  ? engine.frameBytes[static_cast<std::size_t>(frame)]
                  : std::vector<std::uint8_t>());
}

} // extern "C"
