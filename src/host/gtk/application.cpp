#include "host/application.h"

#include "common/build_settings.h"
#include "host/gtk/desktop_app.h"
#include "host/gtk/main_thread.h"
#include "host/gtk/web_context.h"
#include "os/folders.h"
#include "os/process.h"
#include "os/single_instance.h"

#include <cstdio>
#include <cstdlib>

namespace velmora::host {
namespace {

Result<> start_toolkit()
{
    // The desktop finds a window's entry, and so its name and icon, by this class.
    const std::string identifier(APP_IDENTIFIER);
    g_set_prgname(identifier.c_str());
    // Only X11 lets a program place its windows and keep one on top.
    gdk_set_allowed_backends("x11,*");
    // Drawn without OpenGL layers, a web process starts some 70 ms sooner and needs less memory; WebGL still works.
    // Whoever sets the variable, to "0" as well, keeps their choice.
    os::set_own_environment_variable("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    if (!gtk_init_check(nullptr, nullptr))
        return fail("cannot open the display");
    adopt_main_thread();
    return {};
}

void set_window_icons(EmbeddedFiles files)
{
    GList* icons = nullptr;
    for (const auto& file : files) {
        const auto image = copy_to_bytes(read_embedded_file(files, file.key).value_or(""));
        const Object<GInputStream> stream(g_memory_input_stream_new_from_bytes(image.get()));
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr))
            icons = g_list_prepend(icons, icon);
    }
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
}

// Not the cache, which cleaners may empty while the instance runs.
std::vector<os::LockFolder> instance_lock_folders()
{
    auto folders = os::lock_folders();
    for (auto& folder : folders)
        folder.path /= APP_IDENTIFIER;
    return folders;
}

// Workers may still be running, all but those of AppDefinition's unfinished work. Waiting for them would keep a closed
// program alive, and running destructors would pull their state away under them; every file is written so that
// stopping at any moment is safe.
[[noreturn]] void end_process(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

Error run_application(const AppDefinition& definition)
{
    const auto instance =
        TRY(os::SingleInstance::claim(definition.workspace, instance_lock_folders(), os::current_command_line())
                .context("single instance"));
    if (!instance)
        end_process(0);

    TRY(start_toolkit());
    set_window_icons(definition.icons);
    DesktopApp app(definition, TRY(make_web_context()));
    app.open_main_window();
    definition.setup(app);

    instance->listen([&](const os::CommandLine& command_line) {
        call_on_main_thread([&] { definition.on_second_instance(app, command_line); });
    });
    const int status = app.run_event_loop();
    // Later starts now wait for the end and take over: handed to a program that is closing, they would come to nothing.
    instance->withdraw();
    app.let_work_stop();
    end_process(status);
}

} // namespace velmora::host
