#pragma once

#include "code_forms.h"
#include "code_options.h"
#include "display_description.h"
#include "display_mounting.h"
#include "picture.h"
#include "picture_surface.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velabrin {

// Everything a conversion can be asked for. The front ends gather it from their own controls (the
// command line's options, the page's choices), have it checked here, and show what comes back.
struct ConversionRequest {
    CodeForm form = CodeForm::Tables;
    // The tables' language; the other forms have their own.
    Language language = Language::C;
    NumberBase base = NumberBase::Hexadecimal;
    bool invert = false;
    bool imageOnly = false;
    // Assembler tables that set PCLATH from their own address.
    bool pageSafe = false;
    bool lfLineEnds = false;
    // The tables' name; empty for grafico and desenho.
    std::string name;
    DisplayDescription display = kLph7xxxDisplay;
    Mounting mounting;
};

// Whether the request is the program's own conversion: the LPH7XXX's layout, mounted upright,
// which the tables are written for by the conversion the window runs.
bool IsLayoutConversion(const ConversionRequest &request);

// Choices that do not go together. Each front end words them in its own terms: the command line
// names its options, the page its controls.
enum class RequestConflict {
    PageSafeNeedsAssembler, // only assembler tables compute PCLATH
    PageSafeWithImageOnly,  // values alone have no table instructions to make safe
    NameWithImageOnly,      // values alone have no tables to name
    UnusableName,           // the name breaks the rule for table names, or the form's
    AssemblerNeedsTables,   // the other forms are for C, C++ and Python
    ImageOnlyNeedsTables,   // the other forms are whole declarations
    DecimalInForm,          // the form's readers take hexadecimal only, or it has no numbers
    NameInRaw,              // raw bytes have no name
    LineEndsInRaw,          // raw bytes have no lines
    QuarterTurnOfLayout,    // the LPH7XXX's 85 × 49 drawing has no sideways form
    TableTooLong,           // an assembler table indexes at most 256 values with W
    FormNotForDisplay,      // framebuf has no format with bit 7 on top
};

struct RequestProblem {
    RequestConflict conflict;
    // For UnusableName, FormNameProblem's phrase; empty otherwise.
    std::string reason;
};

// Nothing when the request can be converted; otherwise the first rule it breaks.
[[nodiscard]] std::optional<RequestProblem> CheckRequest(const ConversionRequest &request);

struct Conversion {
    // Line ends as the request asks; for raw bytes, the bytes themselves.
    std::string code;
    std::vector<std::uint8_t> bytes; // what the display receives, in its order
};

// A checked request converted with a state of its own, so that nothing carries over from another
// conversion. The surface is read as far as the request's ReadingCorner, which it should be
// the size of: beyond its own size it shows no pixels, which read as dark.
[[nodiscard]] Conversion Convert(const ConversionRequest &request, const PictureSurface &surface);
// The picture on a white surface, as a file is converted outside the window. It must have been
// decoded keeping at least the request's ReadingCorner.
[[nodiscard]] Conversion Convert(const ConversionRequest &request, Picture picture);

// Several pictures in one text: each one's tables, named apart from the others', behind a comment
// line that names the picture's file; in a C form other than the tables, a table of pointers to
// them all at the end; in raw bytes, each picture's after the one before. Built a picture at a
// time, so that only the text is kept.
class CodeSeries {
public:
    // The request's own name is not used: every picture brings one.
    explicit CodeSeries(ConversionRequest request);

    void add(std::string_view fileName, std::string tableName, Picture picture);

    std::string text() const;

private:
    ConversionRequest m_request;
    std::string m_text;
    std::size_t m_pictures = 0; // the tables'
    FormText m_form;
};

} // namespace velabrin
