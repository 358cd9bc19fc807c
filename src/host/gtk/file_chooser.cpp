/*
 * Shows the native file dialog and hands the chosen paths to a callback once the user responds.
 * The dialog and the callback outlive the call that makes them; on_response takes over both and
 * releases them.
 */
#include "host/gtk/file_chooser.h"

#include "common/text.h"
#include "host/gtk/handles.h"

namespace velmora::host {
namespace {

// "*.[pP][nN][gG]": GTK's patterns mind the case, and a camera writes PHOTO.PNG.
std::string pattern_for(std::string_view extension)
{
    std::string pattern = "*.";
    // Digits and dots pass unchanged: "mp3" gives "*.[mM][pP]3".
    for (const char c : ascii_upper(extension))
        pattern += is_ascii_letter(c) ? std::string{'[', ascii_lower(c), c, ']'} : std::string{c};
    return pattern;
}

// The new filter has a floating reference, which the chooser takes over when it is added.
GtkFileFilter* make_filter(const FileFilter& wanted)
{
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const auto& extension : wanted.extensions)
        gtk_file_filter_add_pattern(filter, pattern_for(extension).c_str());
    return filter;
}

std::vector<Path> chosen_paths(GtkFileChooser* chooser)
{
    std::vector<Path> paths;
    // This handle frees the list's nodes alone. Each name is freed by its own OwnedText, after the
    // path has been made from it.
    const Handle<GSList, g_slist_free> names(gtk_file_chooser_get_filenames(chooser));
    for (const GSList* name = names.get(); name; name = name->next)
        paths.emplace_back(OwnedText(static_cast<char*>(name->data)).get());
    return paths;
}

void on_response(GtkFileChooser* sender, int response, OnFilesPicked* callback)
{
    // Both are owned before the callback runs, so they are released however it ends. The paths are
    // read while the dialog still exists.
    const Object<GtkFileChooser> chooser(sender);
    const std::unique_ptr<OnFilesPicked> on_picked(callback);
    (*on_picked)(response == GTK_RESPONSE_ACCEPT ? chosen_paths(chooser.get()) : std::vector<Path>{});
}

} // namespace

void show_file_chooser(GtkWindow* parent, const FileDialogOptions& options, OnFilesPicked on_picked)
{
    const auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    auto* dialog =
        gtk_file_chooser_native_new(options.title.value_or("Open").c_str(), parent, action, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), options.multiple);
    for (const auto& filter : options.filters)
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), make_filter(filter));

    // From here the callback belongs to the pending response.
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new OnFilesPicked(std::move(on_picked)));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

} // namespace velmora::host
