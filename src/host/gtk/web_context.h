#pragma once

#include "common/result.h"
#include "host/gtk/handles.h"

#include <webkit2/webkit2.h>

namespace velmora::host {

// What all pages share: where their storage lies, and the sandbox around the processes that run them.
Result<Object<WebKitWebContext>> make_web_context();

// Floating, for a window to take. The script runs in the top frame of each of its pages, before the page's own.
WebKitWebView* make_web_view(WebKitWebContext* context, const std::string& startup_script);

} // namespace velmora::host
