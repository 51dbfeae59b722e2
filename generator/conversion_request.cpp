#include "conversion_request.h"

#include "code_text.h"
#include "generator.h"
#include "generator_state.h"
#include "table_names.h"

#include <utility>

namespace velabrin {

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
    if (!request.name.empty())
        if (auto problem = FormNameProblem(request.form, request.name))
            return RequestProblem{RequestConflict::UnusableName, std::move(*problem)};
    return std::nullopt;
}

namespace {

std::string RawText(const std::vector<std::uint8_t> &bytes) {
    return {bytes.begin(), bytes.end()};
}

std::string WithLineEnds(const ConversionRequest &request, std::string text) {
    return request.lfLineEnds ? WithLfLineEnds(text) : std::move(text);
}

} // namespace

Conversion Convert(const ConversionRequest &request, const PictureSurface &surface) {
    if (request.form == CodeForm::Raw) {
        std::vector<std::uint8_t> bytes = DisplayBytes(surface, request.invert);
        return {RawText(bytes), std::move(bytes)};
    }
    if (request.form != CodeForm::Tables) {
        std::vector<std::uint8_t> bytes = DisplayBytes(surface, request.invert);
        FormText text(request.form, request.base);
        text.add(request.name.empty() ? DefaultTableName(Language::C) : request.name, bytes);
        return {WithLineEnds(request, text.text()), std::move(bytes)};
    }
    GeneratorState state;
    const FixedCodeOptions options(request.language, request.base, request.invert,
                                   request.imageOnly);
    StringCodeText code;
    Generator generator(state, surface, options, code);
    generator.SetTableStyle({request.name, request.pageSafe});
    generator.ConvertImage();
    return {WithLineEnds(request, code.text()), generator.bytes()};
}

Conversion Convert(const ConversionRequest &request, Picture picture) {
    PictureSurface surface(kWhite);
    surface.SetPicture(std::move(picture));
    return Convert(request, surface);
}

CodeSeries::CodeSeries(ConversionRequest request)
    : m_request(std::move(request)), m_form(m_request.form, m_request.base) {}

void CodeSeries::add(std::string_view fileName, std::string tableName, Picture picture) {
    switch (m_request.form) {
    case CodeForm::Tables:
        m_text += WithLineEnds(m_request, PictureComment(m_request.language, fileName));
        m_request.name = std::move(tableName);
        m_text += Convert(m_request, std::move(picture)).code;
        return;
    case CodeForm::Raw:
        m_text += Convert(m_request, std::move(picture)).code;
        return;
    default: {
        PictureSurface surface(kWhite);
        surface.SetPicture(std::move(picture));
        m_form.add(tableName, DisplayBytes(surface, m_request.invert), fileName);
        return;
    }
    }
}

std::string CodeSeries::text() const {
    if (m_request.form == CodeForm::Tables || m_request.form == CodeForm::Raw)
        return m_text;
    return WithLineEnds(m_request, m_form.text());
}

} // namespace velabrin
