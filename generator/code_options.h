#pragma once

#include <string>

namespace velabrin {

enum class Language { C, Assembler };
enum class NumberBase { Hexadecimal, Decimal };

// The four choices, asked for whenever the conversion tests one. The main window answers them
// from its option buttons and check boxes; where there is no window, FixedCodeOptions does.
class CodeOptions {
public:
    virtual ~CodeOptions() = default;

    virtual Language language() const = 0;
    virtual NumberBase base() const = 0;
    virtual bool invert() const = 0;
    virtual bool imageOnly() const = 0;
};

class FixedCodeOptions final : public CodeOptions {
public:
    FixedCodeOptions() = default;
    FixedCodeOptions(Language language, NumberBase base, bool invert, bool imageOnly)
        : m_language(language), m_base(base), m_invert(invert), m_imageOnly(imageOnly) {}

    Language language() const override { return m_language; }
    NumberBase base() const override { return m_base; }
    bool invert() const override { return m_invert; }
    bool imageOnly() const override { return m_imageOnly; }

private:
    Language m_language = Language::C;
    NumberBase m_base = NumberBase::Hexadecimal;
    bool m_invert = false;
    bool m_imageOnly = false;
};

// What the tables are called and how an assembler table reaches its column; the window always
// writes the defaults.
struct TableStyle {
    // C arrays name1 … name6, assembler tables name_1 … name_6; empty for grafico and desenho.
    std::string name;
    // Assembler tables that set PCLATH from their own address, so that they work wherever they
    // are placed and whatever PCLATH held before the call.
    bool pageSafe = false;
};

} // namespace velabrin
