#pragma once

#include "records/diagnostics.h"
#include "records/registry.h"
#include "support/sandbox.h"

namespace velmora {

// A computer with nothing wrong: an installed Platform, a signed-in customer and one verified product.
class Diagnostics : public Sandbox {
protected:
    enum class Workspace { InProgramData, InDataFolder };

    // In the data folder when there is no PROGRAMDATA, as on most desktops.
    explicit Diagnostics(Workspace workspace = Workspace::InProgramData);

    static ProductPackageRecord installed_product(const std::string& id);
    static void register_products(const std::vector<ProductPackageRecord>& products);

    const Path root;
    const Path logs = root / "Logs";
    const Path downloads = home() / "Downloads";

private:
    Path workspace_root(Workspace workspace);
};

// "<id>: <status>" of each row that has not passed.
std::vector<std::string> not_passed(const std::vector<DiagnosticCheck>& checks);

DiagnosticCheck row_of(const std::vector<DiagnosticCheck>& checks, std::string_view id);

} // namespace velmora
