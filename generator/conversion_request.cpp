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
    if (!request.name.empty())
        if (auto problem = TableNameProblem(request.name))
            return RequestProblem{RequestConflict::UnusableName, std::move(*problem)};
    return std::nullopt;
}

Conversion Convert(const ConversionRequest &request, const PictureSurface &surface) {
    GeneratorState state;
    const FixedCodeOptions options(request.language, request.base, request.invert,
                                   request.imageOnly);
    StringCodeText code;
    Generator generator(state, surface, options, code);
    generator.SetTableStyle({request.name, request.pageSafe});
    generator.ConvertImage();
    return {request.lfLineEnds ? WithLfLineEnds(code.text()) : code.text(), generator.bytes()};
}

Conversion Convert(const ConversionRequest &request, Picture picture) {
    PictureSurface surface(kWhite);
    surface.SetPicture(std::move(picture));
    return Convert(request, surface);
}

void CodeSeries::add(std::string_view fileName, std::string tableName, Picture picture) {
    const std::string comment = PictureComment(m_request.language, fileName);
    m_text += m_request.lfLineEnds ? WithLfLineEnds(comment) : comment;
    m_request.name = std::move(tableName);
    m_text += Convert(m_request, std::move(picture)).code;
}

} // namespace velabrin
