// The page error box guard of the pages and panels: an installer error inside `work` is shown
// to the user, owned by the window that caught it, and the handler ends normally.
#pragma once

#include <windows.h>

#include <string>

#include "installer/core/msi_exception.h"
#include "installer/core/msi_product.h"
#include "installer/look/page_look.h"

namespace perivox {

// The box's caption; a name that cannot be read leaves it empty rather than raise again.
inline std::wstring ProductNameForBox(CMsiProduct* product) {
    if (!product) return std::wstring();
    try {
        return product->GetProductName();
    } catch (const CMsiException&) {
        return std::wstring();
    }
}

template <typename Work>
bool GuardWithPageErrorBox(HWND owner, CMsiProduct* product, Work&& work) {
    try {
        work();
        return true;
    } catch (const CMsiException& e) {
        ShowPageErrorBox(owner, e, ProductNameForBox(product));
        return false;
    }
}

}  // namespace perivox
