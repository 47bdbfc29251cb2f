#include "engine_adapter/tests/stored_records.h"

#include <cstring>
#include <utility>

#include "engine_adapter/stored_template.h"
#include "engine_adapter/tests/fake_adapter_system.h"

namespace haskeld::test {

WINBIO_IDENTITY GuidIdentity(std::uint32_t n) {
    WINBIO_IDENTITY identity{};
    identity.Type = WINBIO_ID_TYPE_GUID;
    // n sets Data1 of the GUID, so each distinct n up to 2^32-1 gives a distinct identity. Its low
    // byte is repeated as the last byte of Data4.
    identity.Value.TemplateGuid = {n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, static_cast<std::uint8_t>(n)}};
    return identity;
}

std::vector<std::uint8_t> Blob(std::uint32_t kind, const std::vector<std::uint8_t>& engineTemplate,
                               std::uint16_t version) {
    std::vector<std::uint8_t> blob(12 + engineTemplate.size());
    WriteStoredTemplateHeader(blob.data(), kind);
    // The header writer puts version 1 at offset 4. This overwrites it with the chosen version, so
    // tests can build headers the reading rules must refuse.
    std::memcpy(blob.data() + 4, &version, 2);
    if (!engineTemplate.empty()) std::memcpy(blob.data() + 12, engineTemplate.data(), engineTemplate.size());
    return blob;
}

std::vector<std::uint8_t> RawVeinTemplate(std::uint8_t mark) {
    std::vector<std::uint8_t> t(FakeVeinSdk::kTemplateBytes);
    FakeVeinSdk::WriteTemplate(t.data(), mark);
    return t;
}

std::vector<std::uint8_t> VeinBlob(std::uint8_t mark) { return Blob(2, RawVeinTemplate(mark)); }

wbfhost::StoredRecord Record(std::uint32_t identity, std::uint32_t kind, std::vector<std::uint8_t> blob,
                             std::uint8_t subFactor) {
    wbfhost::StoredRecord r;
    r.identity = GuidIdentity(identity);
    r.subFactor = subFactor;
    // The index vector is {kind, 0}, the same shape IndexVectorFor gives, so a record can be
    // looked up by its kind.
    r.indexVector = {kind, 0};
    r.templateBlob = std::move(blob);
    return r;
}

}  // namespace haskeld::test
