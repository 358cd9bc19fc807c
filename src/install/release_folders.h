#pragma once

#include "registry/installed_layout.h"

namespace velmora {

// A release lies in two folders of one name: its package in one, its native module, if it has one, in the other.
struct ReleaseFolders {
    ReleaseFolders(std::string_view product_id, const Path& name)
        : release(product_releases_folder(product_id) / name)
        , modules(product_modules_folder(product_id) / name)
    {
    }

    Path package() const { return release / INSTALLED_PACKAGE_NAME; }
    Path receipt() const { return release / INSTALL_RECEIPT_NAME; }
    Path native_module(std::string_view entry_name) const { return modules / Path(entry_name).filename(); }

    Result<> remove() const
    {
        TRY(remove_tree(release));
        return remove_tree(modules);
    }

    Path release;
    Path modules;
};

} // namespace velmora
