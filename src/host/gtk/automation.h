#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace velmora::host {

// Lets WebKitWebDriver attach, in a build that has this compiled in and a process that was started for it. Call it
// before the first web view is made. A driver that asks for a new view gets the main one.
void allow_automation_if_asked(WebKitWebContext* context, std::function<WebKitWebView*()> main_view);

} // namespace velmora::host
