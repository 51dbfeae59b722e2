/*
 * Turns an errno into a short Portuguese phrase and, through SystemFailure, into a FileFailure
 * that carries the kind of problem, the number and the phrase together.
 */
#include "file_failure.h"

#include <cerrno>

namespace velabrin {

std::string SystemReason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "permissão negada";
    case ENOENT:
        return "não existe";
    case EEXIST:
        return "já existe";
    case ENOSPC:
    // A used-up quota shares the full disk's phrase, though the disk itself may have room.
    case EDQUOT:
        return "disco cheio";
    case EROFS:
        return "sistema de arquivos somente leitura";
    case ENAMETOOLONG:
        return "nome longo demais";
    case ENOTDIR:
        return "uma parte do caminho não é uma pasta";
    case ELOOP:
        return "links simbólicos demais";
    case EISDIR:
        return "é uma pasta, não um arquivo";
    case EIO:
        return "erro de entrada e saída";
    case EMFILE:
    case ENFILE:
        return "arquivos abertos demais";
    case ETXTBSY:
        return "o arquivo é um programa em execução";
    case EBUSY:
        return "o recurso está ocupado";
    case EFBIG:
        return "o arquivo ficaria grande demais";
    case ENXIO:
    case ENODEV:
        return "o dispositivo não está disponível";
    case EBADF:
        return "o descritor não está aberto";
    case EPIPE:
        return "o outro lado fechou a comunicação";
    case ENOMEM:
        return "memória insuficiente";
    // EWOULDBLOCK has the same value on Linux, so a case of its own would not compile there.
    case EAGAIN:
        return "recurso temporariamente indisponível";
    default:
        // Unlisted errors keep their number, so 22 gives "erro do sistema 22".
        return "erro do sistema " + std::to_string(error);
    }
}

FileFailure SystemFailure(int error) {
    // Only ENOENT gets its own kind; EISDIR comes out as System, so a caller wanting Folder builds
    // that failure itself.
    return {error == ENOENT ? FileProblem::Missing : FileProblem::System, error,
            SystemReason(error)};
}

} // namespace velabrin
