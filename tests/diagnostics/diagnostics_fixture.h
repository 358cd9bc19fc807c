#pragma once

#include "records/diagnostics.h"
#include "records/registry.h"
#include "support/sandbox.h"

namespace velmora {

// A computer with nothing wrong: an installed Platform, a signed-in customer and one verified product.
class Diagnostics : public Sandbox {
protected:
    Diagnostics();

    static ProductPackageRecord installed_product(const std::string& id);
    static void register_products(const std::vector<ProductPackageRecord>& products);

    const Path root;
    const Path logs = root / "Logs";
    const Path downloads = home() / "Downloads";
};

// "<id>: <status>" of each row that has not passed.
std::vector<std::string> not_passed(const std::vector<DiagnosticCheck>& checks);

DiagnosticCheck row_of(const std::vector<DiagnosticCheck>& checks, std::string_view id);

} // namespace velmora
