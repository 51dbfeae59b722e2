#include "gif_decoder.h"

#include "picture_limits.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace velabrin {
namespace {

// The rows of an interlaced frame come in four passes: every eighth row from row 0, every eighth
// from row 4, every fourth from row 2, then the odd rows. These are counted over the frame's
// declared height; Qt's reader counts them over the part inside the screen, and misplaces the
// rows of frames of 3 or 4 rows, so it shows those two kinds of frame scrambled.
struct InterlacePass {
    std::int32_t first;
    std::int32_t step;
};
constexpr std::array<InterlacePass, 4> kInterlacePasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

// No encoder spends more than 18 bits on a pixel: a clear code before every pixel, both 9 bits
// wide, is the most an undamaged stream of 8-bit indices can take. giflib resets its 4096-entry
// table on every clear code, so a hostile stream of nothing but clear codes costs about a second a
// megabyte; allowing the image data this much per pixel asked for, with room for giflib reading a
// sub-block ahead, keeps the work proportional to the pixels the frame declares.
constexpr std::uint64_t kMostDataBytesPerPixel = 3;
constexpr std::uint64_t kDataSlack = 4096;

LoadFailure Damaged(const std::string &what) {
    return {BitmapError::CannotDecode, "imagem GIF danificada: " + what};
}

// giflib's error codes in the user's words; its own strings are English.
const char *DecodeErrorPhrase(int error) {
    struct Phrase {
        int error;
        const char *phrase;
    };
    static constexpr Phrase kPhrases[] = {
        {D_GIF_ERR_OPEN_FAILED, "o arquivo não pôde ser aberto"},
        // giflib also gives this code for an LZW code size above 8; failures of our own reads
        // are told apart before this table is consulted.
        {D_GIF_ERR_READ_FAILED, "tamanho de código LZW maior que 8 bits"},
        {D_GIF_ERR_NOT_GIF_FILE, "falta a assinatura \"GIF\" no início"},
        {D_GIF_ERR_NO_SCRN_DSCR, "descritor de tela inválido"},
        {D_GIF_ERR_NO_IMAG_DSCR, "descritor de imagem inválido"},
        {D_GIF_ERR_NO_COLOR_MAP, "falta a paleta de cores"},
        {D_GIF_ERR_WRONG_RECORD, "bloco de tipo desconhecido entre os blocos do arquivo"},
        {D_GIF_ERR_DATA_TOO_BIG, "mais pixels do que a imagem declara"},
        {D_GIF_ERR_CLOSE_FAILED, "o arquivo não pôde ser fechado"},
        {D_GIF_ERR_NOT_READABLE, "o arquivo não está aberto para leitura"},
        {D_GIF_ERR_IMAGE_DEFECT, "código LZW inválido nos dados da imagem"},
        {D_GIF_ERR_EOF_TOO_SOON, "os dados LZW terminam antes do fim da imagem"},
    };
    for (const Phrase &phrase : kPhrases)
        if (phrase.error == error)
            return phrase.phrase;
    return nullptr;
}

LoadFailure LibraryFailure(int error) {
    // Not a fault of the file, so not said to be one.
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM)
        return {BitmapError::CannotDecode, "memória insuficiente para ler a imagem GIF"};
    if (const char *phrase = DecodeErrorPhrase(error))
        return Damaged(phrase);
    return Damaged("erro desconhecido da biblioteca GIF (código " + std::to_string(error) + ")");
}

// Hands giflib the source's bytes front to back, and remembers why a read failed, which giflib's
// own error code does not tell: the file ended, the device failed, or the image data ran past
// what its pixels can need.
class GifInput {
public:
    explicit GifInput(ByteSource &source) : m_source(source) {}

    static int Read(GifFileType *gif, GifByteType *destination, int count) {
        return static_cast<GifInput *>(gif->UserData)->read(destination, count);
    }

    // From here on giflib reads the frame's LZW data: sub-blocks, each a length byte and as many
    // bytes after it, up to an empty one.
    void startImageData() {
        m_inImageData = true;
        m_dataAllowance = kDataSlack;
    }
    void allowPixels(std::int64_t pixels) {
        m_dataAllowance += kMostDataBytesPerPixel * static_cast<std::uint64_t>(pixels);
    }

    bool ranOut() const { return m_ranOut; }
    bool readFailed() const { return m_readFailed; }
    bool dataEnded() const { return m_dataEnded; }
    bool tooMuchData() const { return m_tooMuchData; }

private:
    int read(GifByteType *destination, int count) {
        if (count <= 0)
            return 0;
        const auto wanted = static_cast<std::size_t>(count);
        if (m_inImageData) {
            m_dataBytes += wanted;
            if (m_dataBytes > m_dataAllowance) {
                m_tooMuchData = true;
                return 0;
            }
        }
        const bool lengthByte = m_inImageData && m_blockLeft == 0 && count == 1;
        const std::uint64_t size = m_source.size();
        if (m_offset > size || wanted > size - m_offset) {
            m_ranOut = true;
            // A file cut after its last pixel, before the data's closing empty sub-block, has lost
            // nothing: giflib reads that block only to pass it. Reading the end as that block
            // closes the data there; pixels still missing then fail as data cut short.
            if (lengthByte) {
                destination[0] = 0;
                m_dataEnded = true;
                return 1;
            }
            return 0;
        }
        if (!m_source.read(m_offset, destination, wanted)) {
            m_readFailed = true;
            return 0;
        }
        m_offset += wanted;
        if (lengthByte) {
            m_blockLeft = destination[0];
            m_dataEnded = m_blockLeft == 0;
        } else if (m_inImageData) {
            m_blockLeft = std::max(0, m_blockLeft - count);
        }
        return count;
    }

    ByteSource &m_source;
    std::uint64_t m_offset = 0;
    bool m_ranOut = false;
    bool m_readFailed = false;
    bool m_inImageData = false;
    int m_blockLeft = 0;
    bool m_dataEnded = false;
    std::uint64_t m_dataBytes = 0;
    std::uint64_t m_dataAllowance = 0;
    bool m_tooMuchData = false;
};

struct GifCloser {
    void operator()(GifFileType *gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

LoadFailure ReadFailure() {
    return {BitmapError::CannotRead, "não foi possível ler o arquivo"};
}

// Why giflib stopped before the first frame's pixels.
LoadFailure FailureBeforeImageData(const GifInput &input, int error) {
    if (input.readFailed())
        return ReadFailure();
    if (input.ranOut())
        return {BitmapError::PixelDataTruncated, "o arquivo GIF termina antes dos dados da imagem"};
    return LibraryFailure(error);
}

// Why giflib stopped inside the frame's pixels, screen row `row` not yet complete.
LoadFailure FailureInRow(const GifInput &input, int error, std::int64_t row, int pass) {
    if (input.readFailed())
        return ReadFailure();
    if (input.tooMuchData())
        return Damaged("os dados comprimidos passam de " + std::to_string(kMostDataBytesPerPixel) +
                       " bytes por pixel, muito mais do que os pixels da imagem precisam");
    if (input.ranOut() || input.dataEnded() || error == D_GIF_ERR_EOF_TOO_SOON) {
        std::string reason =
            "os dados da imagem GIF terminam antes da linha " + std::to_string(row);
        if (pass > 0)
            reason += " (na passagem " + std::to_string(pass) + " de 4 do entrelaçamento)";
        return {BitmapError::PixelDataTruncated, std::move(reason)};
    }
    return LibraryFailure(error);
}

// Reads the records up to the first image descriptor. Only a graphic control extension matters
// there, for the transparent index; as in Qt's reader, the last one before the image counts.
std::optional<LoadFailure> ReadToFirstImage(GifFileType &gif, const GifInput &input,
                                            int &transparentIndex) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(&gif, &type) == GIF_ERROR)
            return FailureBeforeImageData(input, gif.Error);
        if (type == TERMINATE_RECORD_TYPE)
            return Damaged("o arquivo termina sem nenhuma imagem");
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(&gif) == GIF_ERROR)
                return FailureBeforeImageData(input, gif.Error);
            return std::nullopt;
        }
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(&gif, &code, &block) == GIF_ERROR)
            return FailureBeforeImageData(input, gif.Error);
        // block[0] is the sub-block's length; then the flags, the delay, the index.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
            transparentIndex = (block[1] & 0x01) ? block[4] : -1;
        while (block != nullptr)
            if (DGifGetExtensionNext(&gif, &block) == GIF_ERROR)
                return FailureBeforeImageData(input, gif.Error);
    }
}

// What the first frame's pixels and the screen around it show, as Qt's reader shows them. Qt
// decodes a GIF that names a transparent index into an image with alpha, and any other into an
// opaque one; an index past the colour table reads as fully transparent white, which the opaque
// image shows as white.
struct GifColors {
    std::array<PixelColor, 256> byIndex{};
    PixelColor background = kBlack;
};

GifColors MakeColors(const GifFileType &gif, int transparentIndex, std::uint8_t screenFlags) {
    const bool hasAlpha = transparentIndex >= 0;
    GifColors colors;
    colors.byIndex.fill(hasAlpha ? kNoPixel : kWhite);
    const ColorMapObject *table = gif.Image.ColorMap ? gif.Image.ColorMap : gif.SColorMap;
    if (table != nullptr) {
        const int count = std::min(table->ColorCount, 256);
        for (int i = 0; i < count; ++i) {
            const GifColorType &c = table->Colors[i];
            colors.byIndex[static_cast<std::size_t>(i)] = MakePixelColor(c.Red, c.Green, c.Blue);
        }
    } else {
        // With no colour table at all, Qt reads black for the indices up to the size the screen
        // declares for its absent table, that size itself included.
        const int declared = 2 << (screenFlags & 0x07);
        for (int i = 0; i <= declared && i < 256; ++i)
            colors.byIndex[static_cast<std::size_t>(i)] = hasAlpha ? kNoPixel : kBlack;
    }
    if (hasAlpha)
        colors.byIndex[static_cast<std::size_t>(transparentIndex)] = kNoPixel;

    // Where the first frame leaves the screen uncovered, Qt shows the transparent colour if there
    // is one, else the background colour of the global table (white when its index is past the
    // table), else black. Qt looks the background index up in the frame's local table when it
    // has one, before reading that table; the format puts it in the global one, as here.
    if (hasAlpha)
        colors.background = kNoPixel;
    else if (gif.SColorMap != nullptr)
        colors.background = gif.SBackGroundColor < gif.SColorMap->ColorCount
                                ? MakePixelColor(gif.SColorMap->Colors[gif.SBackGroundColor].Red,
                                                 gif.SColorMap->Colors[gif.SBackGroundColor].Green,
                                                 gif.SColorMap->Colors[gif.SBackGroundColor].Blue)
                                : kWhite;
    else
        colors.background = kBlack;
    return colors;
}

} // namespace

std::optional<LoadFailure> DecodeGif(ByteSource &source, PixelSink &sink) {
    GifInput input(source);
    int openError = D_GIF_SUCCEEDED;
    GifHandle gif(DGifOpen(&input, &GifInput::Read, &openError));
    if (!gif) {
        if (input.readFailed())
            return ReadFailure();
        if (input.ranOut())
            return LoadFailure{BitmapError::HeaderTruncated,
                               "cabeçalho GIF incompleto: o arquivo termina dentro dele"};
        return LibraryFailure(openError);
    }
    // giflib keeps no record of the size the screen declares for a global table it lacks.
    std::uint8_t screenFlags = 0;
    if (!source.read(10, &screenFlags, 1))
        return ReadFailure();

    int transparentIndex = -1;
    if (auto failure = ReadToFirstImage(*gif, input, transparentIndex))
        return failure;
    const GifImageDesc &frame = gif->Image;

    // Some writers leave the screen's size 0; Qt then takes the screen to reach as far as the
    // first frame does. Both sizes are 16-bit fields, so their sums fit.
    const std::int32_t width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
    const std::int32_t height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
    if (width <= 0 || height <= 0)
        return Damaged("dimensões impossíveis (" + std::to_string(width) + " × " +
                       std::to_string(height) + " pixels)");
    if (auto failure = sink.begin(width, height, Orientation::Upright))
        return failure;
    const std::int32_t keptRows = std::min(sink.keptRows(), height);
    const std::int32_t keptColumns = std::min(sink.keptColumns(), width);
    if (keptRows <= 0 || keptColumns <= 0)
        return std::nullopt;

    const GifColors colors = MakeColors(*gif, transparentIndex, screenFlags);
    // The picture is the screen: a frame that reaches past it is cut at its edges, as in Qt.
    const std::int32_t frameEnd = std::min(frame.Left + frame.Width, keptColumns);
    const std::int32_t neededRows =
        frame.Left < frameEnd ? std::clamp(keptRows - frame.Top, 0, frame.Height) : 0;

    std::vector<PixelColor> row(static_cast<std::size_t>(keptColumns), colors.background);
    for (std::int32_t y = 0; y < keptRows; ++y)
        if (y < frame.Top || y >= frame.Top + neededRows)
            sink.put(0, y, row.data(), keptColumns);
    if (neededRows == 0)
        return std::nullopt;

    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    const auto give = [&](std::int32_t frameRow) {
        for (std::int32_t x = frame.Left; x < frameEnd; ++x)
            row[static_cast<std::size_t>(x)] =
                colors.byIndex[line[static_cast<std::size_t>(x - frame.Left)]];
        sink.put(0, frame.Top + frameRow, row.data(), keptColumns);
    };
    input.startImageData();

    if (!frame.Interlace) {
        // Rows come top to bottom: the ones below the kept rows are never read.
        for (std::int32_t r = 0; r < neededRows; ++r) {
            input.allowPixels(frame.Width);
            if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                return FailureInRow(input, gif->Error, std::int64_t{frame.Top} + r, 0);
            give(r);
        }
        return std::nullopt;
    }

    // Even the top rows need the last pass, so at least every even row of the frame is decoded
    // whatever the sink keeps: the time grows with the frame's area.
    const std::int64_t area = std::int64_t{frame.Width} * frame.Height;
    if (area > kStreamedPicturePixels)
        return LoadFailure{BitmapError::PictureTooLarge,
                           "imagem GIF entrelaçada grande demais (" + std::to_string(frame.Width) +
                               " × " + std::to_string(frame.Height) +
                               " pixels; o limite para imagens entrelaçadas é de " +
                               std::to_string(kStreamedPicturePixels / 1000000) + " megapixels)"};
    std::int32_t given = 0;
    for (std::size_t pass = 0; pass < kInterlacePasses.size(); ++pass) {
        const InterlacePass &rows = kInterlacePasses[pass];
        for (std::int32_t r = rows.first; r < frame.Height; r += rows.step) {
            input.allowPixels(frame.Width);
            if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                return FailureInRow(input, gif->Error, std::int64_t{frame.Top} + r,
                                    static_cast<int>(pass) + 1);
            if (r < neededRows) {
                give(r);
                if (++given == neededRows)
                    return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

} // namespace velabrin
