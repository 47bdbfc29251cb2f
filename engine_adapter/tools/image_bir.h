// Samples as the biometric service hands them to the adapter: a WINBIO_BIR, its header block,
// and a standard data block of the in-memory ANSI 381 headers followed by the grey pixels.
// Layout: BIR (32) | BIR header (48) | general header (40) | image record (16) | pixels.
// Header-only and portable, for the DLL's tests under Wine and the road on either side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/wbf/wbf_types.h"

namespace haskeld_bir {

inline constexpr std::uint16_t kAnsi381Owner = 0x001B;
inline constexpr std::uint16_t kAnsi381Type = 0x0401;
inline constexpr std::uint8_t kPurposeVerify = 1;
inline constexpr std::uint8_t kPurposeIdentify = 2;
inline constexpr std::uint8_t kPurposeEnroll = 4;
inline constexpr std::uint32_t kFactorFingerprint = 8;

inline constexpr std::size_t kBirHeaderOffset = sizeof(WINBIO_BIR);
inline constexpr std::size_t kStandardDataOffset = kBirHeaderOffset + sizeof(WINBIO_BIR_HEADER);
// The pixels start this far behind the standard data block's offset.
inline constexpr std::size_t kAnsi381HeadersSize =
    sizeof(WINBIO_BDB_ANSI_381_HEADER) + sizeof(WINBIO_BDB_ANSI_381_RECORD);

struct BirFormat {
    std::uint16_t owner = kAnsi381Owner;
    std::uint16_t type = kAnsi381Type;
    std::uint8_t purpose = kPurposeVerify;
};

inline std::vector<std::uint8_t> BuildImageBir(const std::uint8_t* pixels, std::size_t count, int width, int height,
                                               BirFormat format = {}) {
    std::vector<std::uint8_t> out(kStandardDataOffset + kAnsi381HeadersSize + count, 0);
    WINBIO_BIR bir{};
    bir.HeaderBlock = {static_cast<std::uint32_t>(sizeof(WINBIO_BIR_HEADER)),
                       static_cast<std::uint32_t>(kBirHeaderOffset)};
    bir.StandardDataBlock = {static_cast<std::uint32_t>(kAnsi381HeadersSize + count),
                             static_cast<std::uint32_t>(kStandardDataOffset)};
    std::memcpy(out.data(), &bir, sizeof bir);

    WINBIO_BIR_HEADER header{};
    header.ValidFields = 0x0001;
    header.HeaderVersion = 1;
    header.DataFlags = WINBIO_DATA_FLAG_RAW;
    header.Type = kFactorFingerprint;
    header.Purpose = format.purpose;
    header.DataQuality = -1;  // not given
    header.BiometricDataFormat = {format.owner, format.type};
    std::memcpy(out.data() + kBirHeaderOffset, &header, sizeof header);

    WINBIO_BDB_ANSI_381_HEADER general{};
    general.RecordLength = kAnsi381HeadersSize + count;
    general.FormatIdentifier = 0x46495200;  // "FIR"
    general.VersionNumber = 0x30313000;     // "010"
    general.ProductId = {format.owner, format.type};
    general.ImageAcquisitionLevel = 31;
    general.HorizontalScanResolution = general.VerticalScanResolution = 500;
    general.HorizontalImageResolution = general.VerticalImageResolution = 500;
    general.ElementCount = 1;
    general.ScaleUnits = 1;  // pixels per inch
    general.PixelDepth = 8;
    std::memcpy(out.data() + kStandardDataOffset, &general, sizeof general);

    WINBIO_BDB_ANSI_381_RECORD record{};
    record.BlockLength = static_cast<std::uint32_t>(sizeof record + count);
    record.HorizontalLineLength = static_cast<std::uint16_t>(width);
    record.VerticalLineLength = static_cast<std::uint16_t>(height);
    record.CountOfViews = 1;
    record.ViewNumber = 1;
    record.ImageQuality = 254;  // not given
    std::memcpy(out.data() + kStandardDataOffset + sizeof general, &record, sizeof record);

    if (count) std::memcpy(out.data() + kStandardDataOffset + kAnsi381HeadersSize, pixels, count);
    return out;
}

inline std::vector<std::uint8_t> BuildImageBir(const std::vector<std::uint8_t>& pixels, int width, int height,
                                               BirFormat format = {}) {
    return BuildImageBir(pixels.data(), pixels.size(), width, height, format);
}

}  // namespace haskeld_bir
