#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <memory>

namespace velabrin {

// A FreeType library of its own for one load, whose every allocation comes out of a budget: a
// hostile file's declared counts and sizes (bitmaps, tables, interpreter stacks) then end in
// FreeType's own out-of-memory path, which it takes cleanly, instead of in gigabytes. One per
// load also keeps loads on several threads apart, as FreeType asks.
class FreeTypeLibrary {
public:
    explicit FreeTypeLibrary(std::size_t budget);
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary &) = delete;
    FreeTypeLibrary &operator=(const FreeTypeLibrary &) = delete;

    // Null when FreeType could not start; error() says why.
    FT_Library get() const { return m_library; }
    FT_Error error() const { return m_error; }
    // Whether an allocation was refused for the budget: FreeType reports it as out of memory.
    bool spentBudget() const { return m_spent; }
    std::size_t budget() const { return m_budget; }

private:
    static void *Allocate(FT_Memory memory, long size);
    static void Free(FT_Memory memory, void *block);
    static void *Reallocate(FT_Memory memory, long oldSize, long newSize, void *block);
    void *take(std::size_t size);
    void *resize(void *block, std::size_t size);
    void give(void *block);

    std::size_t m_budget;
    std::size_t m_used = 0;
    bool m_spent = false;
    FT_MemoryRec_ m_memory{};
    FT_Library m_library = nullptr;
    FT_Error m_error = 0;
};

struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePointer = std::unique_ptr<FT_FaceRec_, FaceCloser>;

} // namespace velabrin
