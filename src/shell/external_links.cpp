/*
 * Controls the ways out of the program: a link is parsed, compared with the official site and the
 * support address, and only then passed to the system's default program. The downloads folder is
 * opened through the same call.
 */
#include "shell/external_links.h"

#include "common/build_settings.h"
#include "common/text.h"
#include "common/url.h"
#include "os/folders.h"
#include "os/process.h"

namespace velmora {
namespace {

bool is_official_site(const Url& link)
{
    const auto domain = ascii_lower(OFFICIAL_DOMAIN);
    return link.scheme == "https" && (link.host == domain || link.host == "www." + domain);
}

// The whole link is compared, so a mail link with a subject or other additions is refused.
bool is_support_mail(const Url& link)
{
    return equals_ignoring_case(link.text(), fmt::format("mailto:{}", SUPPORT_ADDRESS));
}

} // namespace

Result<> open_external_url(std::string_view url)
{
    const auto link = TRY(Url::parse(url).context("Invalid external URL"));
    if (!is_official_site(link) && !is_support_mail(link))
        return fail("Only official Velmora links are allowed.");
    // Opens the text of the parsed link, not the raw input, so that what was checked is what gets
    // opened.
    return os::open_with_default_program(link.text()).context("Cannot open the external link");
}

Result<std::string> open_downloads_folder()
{
    const auto folder = TRY(os::downloads_folder().context("Cannot resolve the Windows Downloads folder"));
    // Nobody would see the file manager fail on a folder that this user has not needed before.
    best_effort(make_folders(folder));
    TRY(os::open_with_default_program(folder).context("Cannot open the Windows Downloads folder"));
    return path_text(folder);
}

} // namespace velmora
