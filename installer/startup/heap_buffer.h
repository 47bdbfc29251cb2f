// One block allocated as a byte array, released with its holder. An allocation that fails
// answers false instead of raising.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace perivox {

class CHeapBuffer {
public:
    CHeapBuffer() = default;
    CHeapBuffer(const CHeapBuffer&) = delete;
    CHeapBuffer& operator=(const CHeapBuffer&) = delete;

    // Replaces the block by a new one of `size` bytes (not cleared).
    bool Allocate(std::size_t size) {
        m_pData.reset();
        m_nSize = 0;
        try {
            m_pData.reset(new std::uint8_t[size]);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_nSize = size;
        return true;
    }
    std::uint8_t* Get() const { return m_pData.get(); }
    std::size_t Size() const { return m_nSize; }

private:
    std::unique_ptr<std::uint8_t[]> m_pData;
    std::size_t m_nSize = 0;
};

}  // namespace perivox
