// What the engine members' fuzz targets and their seed tool share: a system of their own (local
// blocks from the heap in blocks of exactly their size, a driver that reports the unit's kind,
// a registry that asks for one-sample enrollments, the vein SDK's own steps built in), a unit
// attached over it, the probe frame of each kind, and the input's layout.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine_adapter/adapter_context.h"
#include "engine_adapter/adapter_system.h"
#include "engine_adapter/engine_interface.h"
#include "engine_adapter/engine_members.h"
#include "platform/wbf/wbf_types.h"
#include "support/fuzz_input.h"

namespace haskeld::fuzz {

inline void Require(bool holds, const char* what) { support::fuzz::Require(holds, "adapter fuzz target", what); }
using support::fuzz::Reader;
using support::fuzz::Writer;

// The system of the fuzz programs; CurrentSystem() answers with it.
class FuzzSystem;
FuzzSystem& System();
// Local blocks handed out and not yet freed.
std::size_t LiveLocalBlocks();
// What the driver reports at the next Attach.
void SetReportedKind(std::uint32_t kind);

// One pipeline attached to a unit of `kind`, detached when it goes (which must succeed).
class Unit {
public:
    explicit Unit(std::uint32_t kind);
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    WINBIO_PIPELINE pipeline{};
    AdapterContext* Context() const { return ContextOf(&pipeline); }
};

// The frame each engine reads: 320 x 480 prints, 200 x 400 veins.
std::vector<std::uint8_t> ProbeFrame(std::uint32_t kind);

// A sample as the service hands it: the BIR, its header (ANSI 381 format) at 32, the standard
// data at 80 with the 56 bytes of ANSI 381 headers in front of the pixels.
inline constexpr std::uint32_t kHeaderOffset = 32;
inline constexpr std::uint32_t kStandardOffset = 80;
inline constexpr std::size_t kPixelOffset = kStandardOffset + 56;
std::vector<std::uint8_t> FrameSample(const std::vector<std::uint8_t>& pixels, std::uint16_t owner = 0x001B,
                                      std::uint16_t type = 0x0401);

// The records fuzz target's input: an option byte (bit 0 a vein unit, bits 1..2 the member:
// 0 verify, 1 identify, 2 duplicate check, 3 identify), a count byte (1 + low three bits
// records), then per record a flag byte (bit 0 no identity, bit 1 a null blob with a claimed
// size, bits 2..3 the index vector: 0 and 3 the unit's, 1 the other kind's, 2 {kind, 1}, bits
// 4..7 the sub-factor, 15 standing for 0), the identity's bytes (sized) and the blob (sized).
inline constexpr std::uint8_t kNoIdentity = 1;
inline constexpr std::uint8_t kNullBlob = 2;

}  // namespace haskeld::fuzz
