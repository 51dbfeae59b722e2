#include "gif_reading.h"

#include <algorithm>
#include <utility>

namespace velabrin::gif_reading {
namespace {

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

} // namespace

LoadFailure Damaged(const std::string &what) {
    return {BitmapError::CannotDecode, "imagem GIF danificada: " + what};
}

LoadFailure LibraryFailure(int error) {
    // Not a fault of the file, so not said to be one.
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM)
        return {BitmapError::CannotDecode, "memória insuficiente para ler a imagem GIF"};
    if (const char *phrase = DecodeErrorPhrase(error))
        return Damaged(phrase);
    return Damaged("erro desconhecido da biblioteca GIF (código " + std::to_string(error) + ")");
}

LoadFailure ReadFailure() {
    return {BitmapError::CannotRead, "não foi possível ler o arquivo"};
}

int GifInput::read(GifByteType *destination, int count) {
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

LoadFailure FailureBeforeImageData(const GifInput &input, int error) {
    if (input.readFailed())
        return ReadFailure();
    if (input.ranOut())
        return {BitmapError::PixelDataTruncated, "o arquivo GIF termina antes dos dados da imagem"};
    return LibraryFailure(error);
}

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

} // namespace velabrin::gif_reading
