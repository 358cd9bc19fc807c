#include "host/bridge.h"

#include "records/update.h"
#include "support/headless_app.h"
#include "support/sandbox.h"

#include <future>
#include <latch>

namespace velmora::host {
namespace {

constexpr std::string_view LOCAL_PAGE = "velmora://localhost/index.html";
constexpr std::array<std::string_view, 1> HELD_EVENTS{"launch"};
constexpr int CROWD = 64;

Result<> quit(App& app)
{
    app.exit(7);
    return {};
}

std::string describe(Window& window, std::string_view text, uint64_t number, bool flag)
{
    return fmt::format("{} {} {} {}", window.label(), text, number, flag);
}

json::Value gather(const std::optional<std::string>& kind, ByteView bytes, const json::Value& any,
    const PlatformUpdateChannelRequest& request)
{
    return json::Array{kind, to_hex(bytes), any, request.channel};
}

Result<bool> refuse()
{
    return fail("No \"way\".");
}

bool explode()
{
    throw std::length_error("too long");
}

// Returns only when all are inside at the same time.
bool meet()
{
    static std::latch everyone(CROWD);
    everyone.arrive_and_wait();
    return true;
}

class BridgeTest : public Sandbox {
protected:
    std::future<Result<std::string>> send(
        const std::string& message, std::string_view url = LOCAL_PAGE, std::string_view window = MAIN_WINDOW)
    {
        std::promise<Result<std::string>> promise;
        auto answer = promise.get_future();
        bridge.receive(message, app.find_window(window), url,
            [pending = std::move(promise)](Result<std::string> reply) mutable { pending.set_value(std::move(reply)); });
        return answer;
    }

    std::string message(std::string_view command, std::string_view arguments = "{}") const
    {
        const auto script = bridge.client_script();
        const auto key = script.substr(script.find("KEY = '") + 7, 64);
        return fmt::format("{}\n{}\n{}", key, arguments, command);
    }

    // The reply, or the rejection.
    std::string call(std::string_view command, std::string_view arguments = "{}")
    {
        const auto answer = send(message(command, arguments)).get();
        return answer ? *answer : answer.error().text;
    }

    HeadlessApp app;
    std::vector<std::string> delivered;
    std::vector<Path> users_choice;
    const std::vector<Command> commands{
        sync("quit", quit),
        sync("describe", describe, "text", "number", "flag"),
        sync("gather", gather, "kind", "bytes", "any", "request"),
        sync("refuse", refuse),
        async("explode", explode),
        async("meet", meet),
    };
    Bridge bridge{app, commands, HELD_EVENTS,
        {
            [this](auto event, auto payload) { delivered.push_back(fmt::format("{} {}", event, payload)); },
            [this](const FileDialogOptions&, OnFilesPicked on_picked) { on_picked(users_choice); },
        }};
};

TEST_F(BridgeTest, ReadsArgumentsAndWritesRepliesAsTheSignatureSays)
{
    EXPECT_EQ(call("describe", R"({"flag":true,"other":1,"number":18446744073709551615,"text":" a "})"),
        R"("main  a  18446744073709551615 true")");
    EXPECT_EQ(call("gather", R"({"bytes":[0,255],"any":null,"request":["Beta"]})"), R"([null,"00ff",null,"Beta"])");
    EXPECT_EQ(call("quit", "whatever"), "null");
    EXPECT_EQ(app.exit_status(), 7);
    EXPECT_EQ(call("refuse"), "No \"way\".");
    EXPECT_EQ(call("explode"), "Command explode failed: too long");
    for (const std::string name : {"Quit", "quit ", "quit\n", ""})
        EXPECT_EQ(call(name), "Command " + name + " not found");
}

TEST_F(BridgeTest, NamesTheFirstArgumentThatIsWrong)
{
    const std::array<std::string_view, 4> cases[] = {
        {"describe", R"({"number":"x"})", "text", "command describe missing required key text"},
        {"describe", "[1]", "text", "command describe missing required key text"},
        {"describe", "", "text",
            "command describe expected a value for key text but the IPC call used a bytes payload"},
        {"describe", R"({"text":null})", "text", "invalid type: null, expected a string"},
        {"describe", R"({"text":"","number":-1})", "number", "invalid value: integer `-1`, expected u64"},
        {"describe", R"({"text":"","number":1.5})", "number", "invalid type: floating point `1.5`, expected u64"},
        {"describe", R"({"text":"","number":1,"flag":"true"})", "flag",
            "invalid type: string \"true\", expected a boolean"},
        {"gather", R"({"kind":5})", "kind", "invalid type: integer `5`, expected a string"},
        {"gather", R"({"kind":null,"bytes":[256]})", "bytes", "invalid value: integer `256`, expected u8"},
        {"gather", R"({"bytes":[]})", "any", "command gather missing required key any"},
        {"gather", R"({"bytes":[],"any":1,"request":"x"})", "request",
            "invalid type: string \"x\", expected struct PlatformUpdateChannelRequest"},
    };
    for (const auto& [command, arguments, key, cause] : cases)
        EXPECT_EQ(call(command, arguments), fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause));
}

TEST_F(BridgeTest, RunsNothingForAStranger)
{
    for (const auto& keyless :
        {std::string(), std::string("\n{}\nquit"), "0" + message("quit"), message("quit").substr(1)})
        EXPECT_THROW(best_effort(send(keyless).get()), std::future_error) << "It gets no answer at all.";

    must(app.open_product_window({.label = "product-a"}));
    EXPECT_EQ(error_of(send(message("quit"), "https://velmora.example/").get()), "Command quit not allowed by ACL");
    EXPECT_EQ(error_of(send(message("quit"), LOCAL_PAGE, "product-a").get()), "Command quit not allowed by ACL");
    EXPECT_EQ(call("plugin:fs|read_file"), "Command plugin:fs|read_file not allowed by ACL");
    EXPECT_EQ(app.exit_status(), std::nullopt);
}

TEST_F(BridgeTest, WaitingWorkersHoldUpNeitherEachOtherNorTheMainThread)
{
    std::vector<std::future<Result<std::string>>> answers;
    for (int worker = 0; worker < CROWD; ++worker) {
        EXPECT_EQ(call("refuse"), "No \"way\".");
        answers.push_back(send(message("meet")));
    }
    for (auto& answer : answers)
        EXPECT_EQ(must(answer.get()), "true");
}

TEST_F(BridgeTest, HoldsTheLatestLaunchUntilThePageListens)
{
    const auto listen = [&](const std::string& event) { call("plugin:event|listen", R"({"event":")" + event + "\"}"); };
    bridge.emit("progress", "1");
    bridge.emit("launch", "2");
    bridge.emit("launch", "3");
    listen("progress");
    listen("launch");
    listen("launch");
    bridge.emit("progress", "4");
    bridge.forget_subscriptions();
    bridge.emit("launch", "5");
    EXPECT_THAT(delivered, ElementsAre("launch 3", "progress 4"));
    listen("launch");
    EXPECT_EQ(delivered.back(), "launch 5");
}

TEST_F(BridgeTest, TellsTheSizeOfPickedFilesOnly)
{
    const auto file = home() / "notes.txt";
    put_file(file, "12345");
    const auto quoted = json::compact(file.string());
    const auto stat = [&] { return call("plugin:fs|stat", R"({"path":)" + quoted + "}"); };

    EXPECT_EQ(call("plugin:dialog|open", R"({"options":{}})"), "null");
    EXPECT_EQ(stat(), "forbidden path: " + file.string());

    users_choice = {file};
    EXPECT_EQ(call("plugin:dialog|open", R"({"options":{}})"), quoted);
    EXPECT_EQ(call("plugin:dialog|open", R"({"options":{"multiple":true}})"), "[" + quoted + "]");
    EXPECT_EQ(must(json::parse(stat()))["size"].as_u64(), 5U);
}

} // namespace
} // namespace velmora::host
