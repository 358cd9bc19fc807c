#pragma once

#include "host/command.h"
#include "host/file_dialog.h"

#include <map>
#include <set>

namespace velmora::host {

// Everything between the Platform's page and the commands but the transport: the access check, the dispatch, and the
// three operations of the host itself (events, the file dialog, the size of a picked file). Main thread only.
class Bridge {
public:
    // Called at most once, on any thread, with the JSON of the reply or the text of the rejection.
    using Reply = std::move_only_function<void(Result<std::string>)>;

    struct Toolkit {
        std::function<void(std::string_view event, std::string_view payload_json)> deliver_event;
        std::function<void(const FileDialogOptions&, OnFilesPicked)> pick_files;
    };

    // The latest of a held event waits for the page to subscribe; any other is lost when nobody listens.
    Bridge(App& app, std::span<const Command> commands, std::span<const std::string_view> held_events, Toolkit toolkit);

    // The page's side of the bridge. It holds the invoke key, so only the top frame may get it.
    std::string client_script() const;

    void receive(std::string_view message, std::shared_ptr<Window> window, std::string_view page_url, Reply reply);
    void emit(std::string_view event, std::string payload_json);
    void forget_subscriptions(); // The page that made them is gone.

private:
    void dispatch(Call call, Reply reply) const;
    void serve_host_operation(const Call& call, Reply reply);
    Result<std::string> subscribe(const Call& call);
    void open_file_dialog(const Call& call, Reply reply);
    Result<std::string> describe_picked_file(const Call& call) const;

    App& app_;
    std::span<const Command> commands_;
    std::span<const std::string_view> held_events_;
    Toolkit toolkit_;
    std::string invoke_key_;
    std::set<std::string, std::less<>> subscriptions_;
    std::map<std::string, std::string> held_payloads_;
    std::map<std::string, Path> picked_paths_; // By the text that the page was given.
};

} // namespace velmora::host
