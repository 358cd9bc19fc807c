#pragma once

#include "host/file_dialog.h"

#include <gtk/gtk.h>

namespace velmora::host {

// Returns at once: a nested event loop would let commands run inside one another.
void show_file_chooser(GtkWindow* parent, const FileDialogOptions& options, OnFilesPicked on_picked);

} // namespace velmora::host
