// Records for the members' native tests over the storage stand-in: identities, template blobs
// with the adapter's header, and vein templates as the fake vein SDK makes them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wbf/storage_standin.h"
#include "platform/wbf/wbf_types.h"

namespace haskeld::test {

WINBIO_IDENTITY GuidIdentity(std::uint32_t n);

// A template blob: the adapter's header (with that version) and the engine template.
std::vector<std::uint8_t> Blob(std::uint32_t kind, const std::vector<std::uint8_t>& engineTemplate,
                               std::uint16_t version = 1);
// A vein template as the fake vein SDK makes it from an image whose first byte is `mark`.
std::vector<std::uint8_t> RawVeinTemplate(std::uint8_t mark);
std::vector<std::uint8_t> VeinBlob(std::uint8_t mark);

// A record of GuidIdentity(identity) filed under {kind, 0} with `blob` as its template blob.
wbfhost::StoredRecord Record(std::uint32_t identity, std::uint32_t kind, std::vector<std::uint8_t> blob,
                             std::uint8_t subFactor = 1);

}  // namespace haskeld::test
