/*
 * Fills the exception's text from the installer's last error record, or else from the system
 * message for its code; with no library chosen, the text stays empty.
 */
#include "installer/core/msi_exception.h"

#include "installer/core/msi_strings.h"

namespace perivox {

CMsiException::CMsiException(std::uint32_t code, MsiHandle install) : m_code(code) {
    MsiApi* api = CurrentMsi();
    if (!api) return;
    const MsiHandle record = api->GetLastErrorRecord();
    if (record) FormatRecordString(install, record, m_strDescription);
    if (m_strDescription.empty()) m_strDescription = api->SystemMessage(code);
    if (record) api->CloseHandle(record);
}

}  // namespace perivox
