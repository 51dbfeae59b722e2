#include "freetype_library.h"

#include FT_MODULE_H

#include <cstddef>
#include <cstdlib>

namespace velabrin {
namespace {

// Each block carries its size before it, so that freeing gives the budget back; the header keeps
// the block aligned as malloc's are.
constexpr std::size_t kHeader = alignof(std::max_align_t);

FreeTypeLibrary &Owner(FT_Memory memory) {
    return *static_cast<FreeTypeLibrary *>(memory->user);
}

std::size_t &SizeOf(void *block) {
    return *reinterpret_cast<std::size_t *>(static_cast<unsigned char *>(block) - kHeader);
}

} // namespace

FreeTypeLibrary::FreeTypeLibrary(std::size_t budget) : m_budget(budget) {
    m_memory.user = this;
    m_memory.alloc = &FreeTypeLibrary::Allocate;
    m_memory.free = &FreeTypeLibrary::Free;
    m_memory.realloc = &FreeTypeLibrary::Reallocate;
    m_error = FT_New_Library(&m_memory, &m_library);
    if (m_error != 0) {
        m_library = nullptr;
        return;
    }
    // FT_Init_FreeType would also read FREETYPE_PROPERTIES from the environment, which changes
    // hinting: the glyphs are the same on every machine without it.
    FT_Add_Default_Modules(m_library);
}

FreeTypeLibrary::~FreeTypeLibrary() {
    if (m_library != nullptr)
        FT_Done_Library(m_library);
}

void *FreeTypeLibrary::take(std::size_t size) {
    if (size > m_budget - m_used) {
        m_spent = true;
        return nullptr;
    }
    void *raw = std::malloc(kHeader + size);
    if (raw == nullptr)
        return nullptr;
    m_used += size;
    void *block = static_cast<unsigned char *>(raw) + kHeader;
    SizeOf(block) = size;
    return block;
}

void *FreeTypeLibrary::resize(void *block, std::size_t size) {
    if (block == nullptr)
        return take(size);
    const std::size_t old = SizeOf(block);
    if (size > old && size - old > m_budget - m_used) {
        m_spent = true;
        return nullptr;
    }
    auto *raw = static_cast<unsigned char *>(
        std::realloc(static_cast<unsigned char *>(block) - kHeader, kHeader + size));
    if (raw == nullptr)
        return nullptr;
    m_used = m_used - old + size;
    block = raw + kHeader;
    SizeOf(block) = size;
    return block;
}

void FreeTypeLibrary::give(void *block) {
    if (block == nullptr)
        return;
    m_used -= SizeOf(block);
    std::free(static_cast<unsigned char *>(block) - kHeader);
}

void *FreeTypeLibrary::Allocate(FT_Memory memory, long size) {
    return size <= 0 ? nullptr : Owner(memory).take(static_cast<std::size_t>(size));
}

void FreeTypeLibrary::Free(FT_Memory memory, void *block) {
    Owner(memory).give(block);
}

void *FreeTypeLibrary::Reallocate(FT_Memory memory, long, long newSize, void *block) {
    // On failure FreeType keeps the old block and frees it later itself.
    return newSize <= 0 ? nullptr : Owner(memory).resize(block, static_cast<std::size_t>(newSize));
}

} // namespace velabrin
