/*
 * Checks a conversion request and turns a surface or picture into code text and display bytes.
 * CheckRequest belongs before the conversions, which repeat none of its rules. Convert writes raw
 * bytes and the other forms from RequestBytes, and sends tables through Tables, which picks
 * between the Generator and DisplayTablesText. CodeSeries takes the same three ways a picture at a
 * time, and its text() adds what needs the finished series.
 */
#include "conversion_request.h"

#include "code_text.h"
#include "display_reading.h"
#include "display_tables.h"
#include "generator.h"
#include "generator_state.h"
#include "table_names.h"

#include <utility>

namespace velabrin {

// The order of the rules decides the answer: page-safe C with values alone breaks two of them and
// reports the earlier, PageSafeNeedsAssembler.
std::optional<RequestProblem> CheckRequest(const ConversionRequest &request) {
    if (request.pageSafe && request.language != Language::Assembler)
        return RequestProblem{RequestConflict::PageSafeNeedsAssembler, {}};
    if (request.pageSafe && request.imageOnly)
        return RequestProblem{RequestConflict::PageSafeWithImageOnly, {}};
    if (!request.name.empty() && request.imageOnly)
        return RequestProblem{RequestConflict::NameWithImageOnly, {}};
    if (request.form != CodeForm::Tables) {
        if (request.language == Language::Assembler)
            return RequestProblem{RequestConflict::AssemblerNeedsTables, {}};
        if (request.imageOnly)
            return RequestProblem{RequestConflict::ImageOnlyNeedsTables, {}};
        if (request.base == NumberBase::Decimal && !FormTakesDecimal(request.form))
            return RequestProblem{RequestConflict::DecimalInForm, {}};
        if (request.form == CodeForm::Raw && !request.name.empty())
            return RequestProblem{RequestConflict::NameInRaw, {}};
        if (request.form == CodeForm::Raw && request.lfLineEnds)
            return RequestProblem{RequestConflict::LineEndsInRaw, {}};
    }
    // An empty name skips this rule, since it stands for the default names.
    if (!request.name.empty())
        if (auto problem = FormNameProblem(request.form, request.name))
            return RequestProblem{RequestConflict::UnusableName, std::move(*problem)};
    // Only quarter turns are refused; a half turn of the layout goes on to the rules below.
    if (request.display.mapping == PictureMapping::SkippedRow &&
        (request.mounting.rotation == 90 || request.mounting.rotation == 270))
        return RequestProblem{RequestConflict::QuarterTurnOfLayout, {}};
    // A paged display 256 columns wide just fits, and one of 257 is refused. Values alone pass at
    // any width, as they have no table to index.
    if (request.form == CodeForm::Tables && request.language == Language::Assembler &&
        !request.imageOnly && BankByteCount(request.display) > kLargestAssemblerTable)
        return RequestProblem{RequestConflict::TableTooLong, {}};
    if (request.form == CodeForm::MicroPython && !FramebufFormat(request.display.run))
        return RequestProblem{RequestConflict::FormNotForDisplay, {}};
    return std::nullopt;
}

bool IsLayoutConversion(const ConversionRequest &request) {
    return request.display.mapping == PictureMapping::SkippedRow && request.mounting.none();
}

namespace {

// Built from the iterator range, so zero bytes stay in the string like any others.
std::string RawText(const std::vector<std::uint8_t> &bytes) {
    return {bytes.begin(), bytes.end()};
}

// The text comes by value so that CR LF code can be moved out unchanged.
std::string WithLineEnds(const ConversionRequest &request, std::string text) {
    return request.lfLineEnds ? WithLfLineEnds(text) : std::move(text);
}

std::vector<std::uint8_t> RequestBytes(const ConversionRequest &request,
                                       const PictureSurface &surface) {
    return DisplayBytes(surface, request.display, request.mounting, request.invert);
}

// The tables alone, without the comment a display other than the LCD opens its code with.
Conversion Tables(const ConversionRequest &request, const PictureSurface &surface) {
    // The inversion must be applied once. The Generator does it from these options; on the other
    // path RequestBytes has done it already, and DisplayTablesText reads only language, base and
    // imageOnly.
    const FixedCodeOptions options(request.language, request.base, request.invert,
                                   request.imageOnly);
    if (!IsLayoutConversion(request)) {
        std::vector<std::uint8_t> bytes = RequestBytes(request, surface);
        // Braces evaluate their parts from left to right, so the text is written from the bytes
        // before they are moved away. The returns in Convert rely on the same order.
        return {WithLineEnds(request, DisplayTablesText(request.display, bytes, options,
                                                        {request.name, request.pageSafe})),
                std::move(bytes)};
    }
    // The generator keeps references to the state, the options and the code, so all three must
    // outlive it.
    GeneratorState state;
    StringCodeText code;
    Generator generator(state, surface, options, code);
    // The style has to be set before ConvertImage, which writes the table names as it goes.
    generator.SetTableStyle({request.name, request.pageSafe});
    generator.ConvertImage();
    return {WithLineEnds(request, code.text()), generator.bytes()};
}

} // namespace

Conversion Convert(const ConversionRequest &request, const PictureSurface &surface) {
    if (request.form == CodeForm::Raw) {
        std::vector<std::uint8_t> bytes = RequestBytes(request, surface);
        return {RawText(bytes), std::move(bytes)};
    }
    if (request.form != CodeForm::Tables) {
        std::vector<std::uint8_t> bytes = RequestBytes(request, surface);
        FormText text(request.form, request.base, request.display);
        // Forms other than tables take the C default name when the request has none, whatever
        // their own language.
        text.add(request.name.empty() ? DefaultTableName(Language::C) : request.name, bytes);
        return {WithLineEnds(request, text.text()), std::move(bytes)};
    }
    Conversion tables = Tables(request, surface);
    // The tables' line ends are settled already, so only the comment is converted here. The 1 is
    // the number of pictures.
    tables.code =
        WithLineEnds(request, TablesComment(request.display, request.language, 1)) + tables.code;
    return tables;
}

Conversion Convert(const ConversionRequest &request, Picture picture) {
    PictureSurface surface(kWhite, ReadingCorner(request.display, request.mounting));
    surface.SetPicture(std::move(picture));
    return Convert(request, surface);
}

// m_form reads m_request, not the parameter, which has been moved from by then. This needs
// m_request declared before m_form in the class.
CodeSeries::CodeSeries(ConversionRequest request)
    : m_request(std::move(request)), m_form(m_request.form, m_request.base, m_request.display) {}

void CodeSeries::add(std::string_view fileName, std::string tableName, Picture picture) {
    switch (m_request.form) {
    case CodeForm::Tables: {
        m_text += WithLineEnds(m_request, PictureComment(m_request.language, fileName));
        m_request.name = std::move(tableName);
        PictureSurface surface(kWhite, ReadingCorner(m_request.display, m_request.mounting));
        surface.SetPicture(std::move(picture));
        // Tables is called instead of Convert, which would put the opening comment before every
        // picture; text() writes it once for the series.
        m_text += Tables(m_request, surface).code;
        ++m_pictures;
        return;
    }
    case CodeForm::Raw:
        m_text += Convert(m_request, std::move(picture)).code;
        return;
    default: {
        PictureSurface surface(kWhite, ReadingCorner(m_request.display, m_request.mounting));
        surface.SetPicture(std::move(picture));
        // The line ends stay CR LF in m_form until text() converts the whole.
        m_form.add(tableName, RequestBytes(m_request, surface), fileName);
        return;
    }
    }
}

// Can be called between two adds: the opening comment is made anew with the count so far.
std::string CodeSeries::text() const {
    if (m_request.form == CodeForm::Tables)
        return WithLineEnds(m_request,
                            TablesComment(m_request.display, m_request.language, m_pictures)) +
               m_text;
    // Raw bytes bypass WithLineEnds, which would drop a 0x0D standing before a 0x0A.
    if (m_request.form == CodeForm::Raw)
        return m_text;
    return WithLineEnds(m_request, m_form.text());
}

} // namespace velabrin
