#pragma once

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

} // namespace velabrin
