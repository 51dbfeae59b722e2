#pragma once

#include "child_process.h"
#include "convert_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace velabrin::testing {

// A text a demo firmware writes on the LCD, in a table of them.
struct DemoText {
    const char *name;
    const char *text; // as typed after make's TEXT=, where "\n" starts a line
};

// The texts the demos' text routines are proven with: every letter and sign the small font adds
// to ASCII, the characters that mean something to an assembler, a C compiler or a shell, and what
// falls past the glass's right and bottom edges, where the LCD itself would carry on.
inline const std::vector<DemoText> kDemoTexts = {
    {"SmallLettersWithAccents", "Olá, ação!\\ncâmera, você\\npó, pões, fé\\nà útil güí"},
    {"CapitalsWithAccents", "ÁÀÂÃ ÉÊ Í\\nÓÔÕ Ú Ü Ç"},
    {"OrdinalsAndDegrees", "1º 2ª 30°C\\nNº 5"},
    {"QuotesSemicolonsAndBackslashes", R"(Diz "oi"; já\n\\ */ ??/ $(x))"},
    {"PastTheEdges", "0123456789ABCDEFG\\n\\n3\\n4\\n5\\n6ª ÇÃO é de fora\\n7 não aparece"},
};

// For the demos' text proofs, in a fresh folder: the text's bytes as firmware/texto.sh writes
// them, and what velabrin-convert --text shows of the text.
class DemoTextFolderTest : public ConvertFolderTest {
protected:
    DemoTextFolderTest(std::string prefix, std::string convert, std::filesystem::path script)
        : ConvertFolderTest(std::move(prefix), std::move(convert)), m_script(std::move(script)) {}

    // What firmware/texto.sh writes of `text` in `form` ("asm" or "c").
    ProcessOutcome textSource(const std::string &form, const std::string &text) const {
        return run({"sh", m_script.string(), form, text});
    }

    // `file` in the folder: the text's `form`, as make firmware writes it.
    void writeTextSource(const std::string &form, const std::string &text,
                         const std::string &file) const {
        const ProcessOutcome written = textSource(form, text);
        ASSERT_EQ(written.status, 0) << written.err;
        std::ofstream(m_folder / file, std::ios::binary) << written.out;
    }

    // --text's --preview of `text` on the LCD, which the display named by its controller must
    // show the same: the text is drawn for the glass.
    std::string textPreview(const std::string &text) const {
        const ProcessOutcome lcd = convert({"--text=" + text, "--preview"});
        EXPECT_EQ(lcd.status, 0) << lcd.err;
        EXPECT_EQ(lcd.out.size(), 48u * 85u) << "not 48 lines of 84 pixels";
        const ProcessOutcome named =
            convert({"--display", "pcd8544", "--text=" + text, "--preview"});
        EXPECT_EQ(named.status, 0) << named.err;
        EXPECT_EQ(named.out, lcd.out);
        // A blank glass would match a firmware that draws nothing.
        EXPECT_NE(lcd.out.find('#'), std::string::npos);
        return lcd.out;
    }

private:
    std::filesystem::path m_script;
};

inline std::string DemoTextName(const ::testing::TestParamInfo<DemoText> &info) {
    return info.param.name;
}

} // namespace velabrin::testing
