#include "diagnostics_fixture.h"

#include "cloud/session.h"
#include "os/folders.h"
#include "packages/delivery_identity.h"
#include "registry/installed_layout.h"
#include "registry/product_registry.h"
#include "storage/folders.h"
#include "workspace/installation_status.h"
#include "workspace/preparation.h"

namespace velmora {

Diagnostics::Diagnostics(Workspace workspace)
    : root(workspace_root(workspace))
{
    set_environment("ProgramFiles", must(os::current_executable()).parent_path());
    initialize_programdata();
    must(verify_platform_installation());
    must(get_device_delivery_identity_status());
    set_cloud_auth_state(CloudAuthState{.authenticated = true,
        .customer_name = "Ada Lovelace",
        .customer_email = "ada@example.test",
        .username = "ada",
        .user_id = 7,
        .session_id = "the-session-id",
        .access_token = "the-session-credential"});
    register_products({installed_product("zenlo")});
    put_file(logs / "installed-runtime-integrity-latest.json", R"({"accepted": true})");
}

Path Diagnostics::workspace_root(Workspace workspace)
{
    if (workspace == Workspace::InDataFolder)
        set_environment("PROGRAMDATA", std::nullopt);
    return programdata_root();
}

ProductPackageRecord Diagnostics::installed_product(const std::string& id)
{
    ProductPackageRecord record{
        .id = id,
        .name = "Product " + id,
        .version = "2.0.0",
        .package_type = std::string(PACKAGE_TYPE_CURRENT),
        .entry_point = std::string(INSTALLED_PACKAGE_NAME),
        .installed = true,
        .verified = true,
        .revision = 3,
        .build_number = "r3",
        .install_path = product_releases_folder(id) / "r3",
        .cloud_managed = true,
    };
    put_file(installed_package_path(record), "package");
    put_file(install_receipt_path(record), "{}");
    return record;
}

void Diagnostics::register_products(const std::vector<ProductPackageRecord>& products)
{
    put_file(
        must(product_registry_path()), json::pretty(ProductPackageState{.schema_version = 1, .products = products}));
}

std::vector<std::string> not_passed(const std::vector<DiagnosticCheck>& checks)
{
    std::vector<std::string> rows;
    for (const auto& check : checks) {
        if (check.status != "PASS")
            rows.push_back(check.id + ": " + check.status);
    }
    return rows;
}

DiagnosticCheck row_of(const std::vector<DiagnosticCheck>& checks, std::string_view id)
{
    const auto row = std::ranges::find(checks, id, &DiagnosticCheck::id);
    return row == checks.end() ? DiagnosticCheck{} : *row;
}

} // namespace velmora
