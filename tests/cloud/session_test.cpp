/*
 * Runs the desktop client's cloud session through sign-in, validation, restart and sign-out, and
 * checks what ends up in memory, on disk and on the wire. One fixture steers a test cloud that can
 * stall, break off or refuse an answer and that records the requests. The other places session
 * files by hand and looks at how they are read. Both work on one process-wide session, so a test
 * has to drop the copy in memory, by a restart or by setting it to nothing, before a read shows
 * what the disk holds.
 */
#include "cloud/cloud_test.h"
#include "cloud/remembered_session.h"
#include "common/text.h"
#include "os/data_protection.h"
#include "os/device_id.h"
#include "packages/delivery_identity.h"

#include <functional>
#include <future>
#include <map>

namespace velmora {
namespace {

class Session : public CloudTest {
protected:
    Result<CloudApiResponse> validate() { return validate_cloud_auth_state(cloud.url("desktop.session")); }

    // Wraps the data in the envelope of a successful answer, so a test spells out just the part
    // from which a session is built.
    void answer(std::string_view task, std::string_view data)
    {
        cloud.fault(task, {{"json", json::Object{{"success", true}, {"data", parsed(data)}}}});
    }

    // Gives an empty name when there is no session, which lets tests compare with "" instead of
    // handling an absent state.
    static std::string signed_in_user() { return get_cloud_auth_state().value_or(CloudAuthState()).username; }

    const Path sealed_file = config_file("cloud-session.dpapi");
};

TEST_F(Session, SignInRestartValidateSignOut)
{
    const auto response = must(sign_in());
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(json::compact(response.body), R"({"success":true})");
    EXPECT_EQ(response.state->customer_name, "Ada Lindqvist");
    // The caller gets the state with its token blanked. The token itself stays in
    // get_cloud_auth_state, which is why the next line reads the session from there.
    EXPECT_EQ(response.state->access_token, "");
    const auto session = get_cloud_auth_state().value();

    restart();
    EXPECT_EQ(inspect_remembered_cloud_session().code, "DPAPI_SESSION_READY");
    // No sign-in comes between the restart and this call, so the token it sends can only come from
    // the sealed file.
    EXPECT_EQ(must(validate()).state, response.state);
    EXPECT_EQ(get_cloud_auth_state(), session);

    EXPECT_EQ(mode_of(sealed_file), 0600);
    const auto delivery_key = must(delivery_private_key());
    // The delivery key is looked for both as raw bytes and as hex, since a file could give it away
    // in either form.
    const std::string secrets[] = {session.access_token, cloud.password("ada"),
        std::string(text_of(delivery_key.bytes())), to_hex(delivery_key.bytes())};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home())) {
        // Folders cannot be read as files and count as empty. An empty secret would be found in
        // any content and fail the test, so a missing token cannot make the search pass by
        // accident.
        const auto content = read_file(entry).value_or("");
        for (const auto& secret : secrets)
            EXPECT_FALSE(content.contains(secret)) << entry;
    }

    // Temporary files occur under a fixed name and under one with a hex part. Sign-out has to
    // remove both kinds, or the folder would not be empty at the end.
    put_file(config_file("cloud-session.dpapi.tmp"), "left by a crash of an earlier version");
    put_file(config_file("cloud-session.dpapi.0123456789abcdef.tmp"), "left by a crash");
    restart();
    EXPECT_TRUE(must(sign_out()));
    EXPECT_EQ(cloud.requests("desktop.logout").at(0)["status"], 200);
    EXPECT_EQ(get_cloud_auth_state(), std::nullopt);
    EXPECT_THAT(must(list_folder(sealed_file.parent_path())), IsEmpty());
}

TEST_F(Session, TheRequestsAreExactlyWhatTheCloudExpects)
{
    // The ideographic space around the name is trimmed, so the body below holds "ada". The blank
    // device name is replaced by "Windows Desktop".
    must(cloud_authenticate(cloud.url("desktop.login"), "\u3000ada ", cloud.password("ada"), " ", false));
    must(validate());
    must(sign_out());

    // The order of the replacements matters: CLIENT and IDENTITY bring in VERSION and KEY, which
    // must be filled in after them. PASSWORD comes last, so nothing inside the password is
    // replaced.
    const auto filled = [&](std::string text) {
        text = replace_all(text, "CLIENT", R"("client_id":"QZ-DESKTOP-WINDOWS","client_version":"VERSION")");
        text = replace_all(text, "PROTOCOL", R"("protocol_version":"1.0","release_channel":"stable")");
        text = replace_all(text, "IDENTITY",
            R"("delivery_identity":{"algorithm":"X25519","private_key_exported":false,"public_key_hex":"KEY",)"
            R"("schema_version":2})");
        text = replace_all(text, "VERSION", PLATFORM_VERSION);
        text = replace_all(text, "KEY", must(get_device_delivery_identity_status()).public_key_hex);
        text = replace_all(text, "DEVICE", os::local_device_id());
        return replace_all(text, "PASSWORD", cloud.password("ada"));
    };
    const std::string session = "Authorization X-QZ-Device-ID ";
    const std::string client = "X-QZ-Client-ID X-QZ-Client-Version X-QZ-Protocol-Version X-QZ-Release-Channel ";
    const std::string key = "X-QZ-Delivery-Identity-Algorithm X-QZ-Delivery-Public-Key ";
    // The entries follow the order of the calls: sign-in, validation, sign-out. Sign-in has no
    // token yet and names the device in its body alone; sign-out no longer sends the delivery
    // identity. Bodies are compared as text, so their keys must stay in alphabetical order.
    const std::pair<std::string, std::string> expected[] = {
        {client + key,
            R"({CLIENT,IDENTITY,"device":{"architecture":"x86_64","computer_name":"Windows Desktop",)"
            R"("desktop_version":"VERSION","device_id":"DEVICE","device_name":"Windows Desktop","platform":"Windows"},)"
            R"("password":"PASSWORD",PROTOCOL,"username_or_email":"ada"})"},
        {session + client + key, R"({CLIENT,IDENTITY,"device_id":"DEVICE",PROTOCOL})"},
        {session + client, R"({CLIENT,"device_id":"DEVICE",PROTOCOL})"},
    };
    const auto requests = cloud.requests();
    // Stops the test on a wrong count, because the loop indexes the requests by the position of
    // the expected entry.
    ASSERT_EQ(requests.size(), std::size(expected));
    for (size_t i = 0; const auto& [headers, body] : expected) {
        const auto& request = requests[i++];
        EXPECT_EQ(header_names(request), "Host User-Agent Accept " + headers + "Content-Type Content-Length");
        EXPECT_EQ(request["body"], filled(body));
        EXPECT_EQ(request["headers"]["user-agent"], filled("VelmoraPlatform/VERSION"));
    }
}

TEST_F(Session, WithoutCredentialsOrASessionNothingIsSent)
{
    const auto url = cloud.url("desktop.login");
    // All fields are empty here too, so this also fixes the order of the checks: the address is
    // judged before the name, and the name before the password.
    EXPECT_EQ(error_of(cloud_authenticate("http://a.test", "", "", "", true)), "Cloud authentication requires HTTPS.");
    EXPECT_EQ(
        error_of(cloud_authenticate(url, "\u00a0", "", "", true)), "Enter your Joomla username or email address.");
    EXPECT_EQ(error_of(cloud_authenticate(url, "ada", "", "", true)), "Enter your Joomla account password.");
    // A missing session is an ordinary response with ok false and status 0, not an error result,
    // and it still names the endpoint.
    EXPECT_EQ(json::compact(must(validate_cloud_auth_state(official("/")))),
        R"({"ok":false,"httpStatus":0,"latencyMs":0,"endpoint":")" + official("/")
            + R"(","body":{"success":false},"error":"No saved Cloud session.","state":null})");
    EXPECT_TRUE(must(sign_out()));
    EXPECT_THAT(cloud.requests(), IsEmpty());
    // The refused attempts must not create the device's delivery identity as a side effect.
    EXPECT_FALSE(path_exists(programdata_root() / "KeyVault"));
}

TEST_F(Session, ASignInThatFailsLeavesTheEarlierSession)
{
    must(sign_in("ben"));
    // A password of one space is sent and refused by the cloud with 401, whereas an empty one is
    // turned down before any request.
    const auto wrong = must(cloud_authenticate(cloud.url("desktop.login"), "ada", " ", "", false));
    EXPECT_EQ(wrong.http_status, 401);
    EXPECT_EQ(wrong.error, "The username or password is incorrect.");
    EXPECT_EQ(wrong.state, std::nullopt);

    // Success needs a good status and a boolean true together: the text "true", a 401 that claims
    // success and a page that is not JSON all give the same error.
    for (const auto& [status, body] : {std::pair(200, R"({"success": "true", "data": {"token": "t"}})"),
             std::pair(401, R"({"success": true, "data": {"token": "t"}})"), std::pair(200, "<html>")}) {
        cloud.fault("desktop.login", {{"status", status}, {"body", body}});
        EXPECT_EQ(must(sign_in()).error, "The sign-in details are not valid.") << body;
    }
    // A token of the wrong type is no token. A blank desktop_session_token also ends the search,
    // so the usable "t" beside it is not taken.
    for (const char* data : {R"({"token": 5})", R"({"desktop_session_token": " ", "token": "t"})"}) {
        answer("desktop.login", data);
        EXPECT_EQ(error_of(sign_in()), "The server accepted the account but did not return a Desktop session token.");
    }
    EXPECT_EQ(signed_in_user(), "ben");
    // The first check covers the session in memory, the one after the restart the file.
    restart();
    EXPECT_EQ(signed_in_user(), "ben");
}

TEST_F(Session, IsBuiltFromTheAnswerAndRefreshedByAValidation)
{
    // The number in session_token is passed over and " first " is taken and trimmed; the top level
    // wins over "second" in the nested session. The session id is found just in the nested object,
    // so it comes from there. The nested expires_at is ignored, and the customer's name keeps its
    // spaces.
    answer("desktop.login", R"({"account": {"name": " N ", "email": "e", "user_id": "42", "customer_id": 7},
        "session_token": 1, "token": " first ",
        "session": {"desktop_session_token": "second", "sessionId": " s ", "expires_at": "never read"}})");
    must(sign_in());
    CloudAuthState expected{.authenticated = true,
        .customer_name = " N ",
        .customer_email = "e",
        .customer_id = 7,
        .product = "Cloud entitlements",
        .session_id = "s",
        .access_token = "first",
        .device_name = "Desk",
        .remember_me = true};
    EXPECT_EQ(get_cloud_auth_state(), expected);

    // An empty name that is present replaces the old one, while the missing email keeps it. The
    // customer id stays 7 although the answer says 8. The blank session_id neither replaces "s"
    // nor lets the nested one through. The nested token is used, as there is none at the top
    // level.
    answer("desktop.session", R"({"account": {"name": "", "customer_id": 8}, "expires_at": "soon",
        "session_id": " ", "session": {"access_token": " rotated ", "session_id": "passed over"}})");
    EXPECT_EQ(must(validate()).state->access_token, "");
    expected.customer_name = "";
    expected.expires = expected.session_expires_at = "soon";
    expected.access_token = "rotated";
    EXPECT_EQ(get_cloud_auth_state(), expected);
    // The rotated token must have reached the file as well, or the next start would use the old
    // one.
    restart();
    EXPECT_EQ(get_cloud_auth_state(), expected);
}

TEST_F(Session, OneThatIsNotToBeRememberedLeavesNothingOnTheDisk)
{
    must(sign_in("ben"));
    // This sign-in also has to delete the file that the first one left, or the restart would bring
    // ben back. The validation after it must not write ada's session to the disk either.
    must(sign_in("ada", false));
    EXPECT_TRUE(must(validate()).ok);
    EXPECT_EQ(signed_in_user(), "ada");
    restart();
    EXPECT_EQ(get_cloud_auth_state(), std::nullopt);
}

TEST_F(Session, OnlyARefusalMakesAValidationForgetIt)
{
    must(sign_in());
    // The fault holds for one request, so the next validation meets the truncated answer instead.
    // Neither says anything about the session, so the file must survive both.
    cloud.fault("desktop.session", {{"hangUp", true}, {"times", 1}});
    EXPECT_THAT(error_of(validate()), StartsWith("Cloud session validation failed: "));
    cloud.fault("desktop.session", {{"truncate", 5}, {"times", 1}});
    EXPECT_THAT(error_of(validate()), StartsWith("Cannot read Cloud session response: "));
    EXPECT_TRUE(is_file(sealed_file));

    cloud.call("expireSessions");
    EXPECT_EQ(must(validate()).error, "Your session has expired. Sign in again.");
    EXPECT_EQ(get_cloud_auth_state(), std::nullopt);
}

// The page tells a validation that timed out from one that failed by these words.
TEST_F(Session, AValidationWithoutAnAnswerSaysThatItTimedOut)
{
    must(sign_in());
    cloud.fault("desktop.session", {{"stall", true}});
    // Nothing lifts the stall, so this call comes back by the client's own time limit.
    EXPECT_EQ(error_of(validate()),
        "Cloud session validation failed: error sending request for url (" + cloud.url("desktop.session")
            + "): operation timed out");
}

TEST_F(Session, ALateValidationNeitherRevivesNorDeletesASession)
{
    // Makes a change while a validation is under way. Waiting for the stall ensures that the
    // request has left with the old token before the change; clearing the faults then lets its
    // answer through. The restart makes the comparison look at the file, and the response must
    // describe the session that holds now, not the one that was validated.
    const auto validate_across = [&](const auto& change) {
        cloud.fault("desktop.session", {{"stall", true}});
        auto validation = std::async(std::launch::async, [&] { return validate(); });
        cloud.call("waitForStall", "desktop.session");
        change();
        cloud.call("clearFaults");
        const auto response = must(validation.get());
        restart();
        EXPECT_EQ(response.state.value_or(CloudAuthState()).username, signed_in_user());
        return signed_in_user();
    };

    must(sign_in());
    EXPECT_EQ(validate_across([&] { must(sign_out()); }), "");
    must(sign_in());
    EXPECT_EQ(validate_across([&] { must(sign_in("ben")); }), "ben");
    // The late answer is now a refusal of ben's session. It must not delete the session that ada
    // has opened in the meantime.
    cloud.call("expireSessions");
    EXPECT_EQ(validate_across([&] { must(sign_in("ada")); }), "ada");
}

TEST_F(Session, ASignOutNeedsNoCloudButReportsAFileThatStays)
{
    must(sign_in());
    // The address is refused before anything is forgotten, so ada is still signed in afterwards.
    EXPECT_EQ(error_of(cloud_logout("http://a.test")), "Cloud authentication requires HTTPS.");
    EXPECT_EQ(signed_in_user(), "ada");

    cloud.call("goDown");
    EXPECT_TRUE(must(sign_out()));
    EXPECT_EQ(get_cloud_auth_state(), std::nullopt);

    // A folder with something in it takes the place of the sealed file, so deleting a file there
    // fails.
    must(make_folders(sealed_file / "undeletable"));
    EXPECT_THAT(error_of(sign_out()), StartsWith("Cannot clear Cloud session: "));
}

TEST_F(Session, ASignOutForgetsTheSessionBeforeTheCloudAnswers)
{
    must(sign_in());
    cloud.fault("desktop.logout", {{"stall", true}});
    auto signing_out = std::async(std::launch::async, [&] { return sign_out(); });
    // From here the sign-out is known to wait for its answer, so the session must already be gone,
    // on the disk too.
    cloud.call("waitForStall", "desktop.logout");
    restart();
    EXPECT_EQ(get_cloud_auth_state(), std::nullopt);

    // The page hears of the sign-out last, so a sign-in that finishes meanwhile is undone.
    must(sign_in("ben"));
    cloud.call("clearFaults");
    EXPECT_TRUE(must(signing_out.get()));
    EXPECT_EQ(get_cloud_auth_state(), std::nullopt);
    EXPECT_THAT(must(list_folder(sealed_file.parent_path())), IsEmpty());
}

TEST_F(Session, ASignInThatCannotBeKeptLeavesTheSessionBeforeIt)
{
    must(sign_in("ben"));
    // Room for the device's public identity, which a sign-in writes too, but not for a session.
    const auto room = must(size_of_file(programdata_root() / "KeyVault/device-delivery-public-identity.json")) + 8;
    // The full-disk case depends on this: were a sealed session to fit into the room, saving it
    // would succeed.
    ASSERT_GT(must(size_of_file(sealed_file)), room);
    const auto on_full_disk = [&](bool remember) {
        // The limit ends with this scope, so the checks and later sign-ins can write again.
        const FileSizeLimit full_disk(room);
        return sign_in("ada", remember);
    };
    // Where older releases kept the session in plain text.
    const auto past_a_folder_at_the_legacy_file = [&](bool remember) {
        // Deleting a file fails where a folder stands. The folder goes away again before the
        // outcome is returned, so it cannot disturb the next sign-in.
        const auto legacy_file = config_file("cloud-session.json");
        must(make_folders(legacy_file));
        auto outcome = sign_in("ada", remember);
        must(remove_tree(legacy_file));
        return outcome;
    };
    // Maps names to contents, so a leftover temporary file shows up just as a changed session file
    // does.
    const auto saved_files = [&] {
        std::map<std::string, std::string> files;
        for (const auto& file : must(list_folder(sealed_file.parent_path()))) {
            if (is_file(file))
                files[path_text(file.filename())] = must(read_file(file));
        }
        return files;
    };

    // The same obstacle gives two messages, because a session to be remembered is saved and one
    // that is not is cleared.
    const std::tuple<std::function<Result<CloudApiResponse>(bool)>, bool, std::string> cases[] = {
        {on_full_disk, true, "Cannot save protected Cloud session: File too large (os error 27)"},
        {past_a_folder_at_the_legacy_file, true, "Cannot remove legacy Cloud session: Is a directory (os error 21)"},
        {past_a_folder_at_the_legacy_file, false, "Cannot clear Cloud session: Is a directory (os error 21)"},
    };
    for (const auto& [sign_in_that_fails, remember, error] : cases) {
        // Without an earlier session the failed sign-in must leave none at all; with one, it must
        // leave exactly that one.
        for (const bool signed_in_before : {true, false}) {
            SCOPED_TRACE(error + (signed_in_before ? ", signed in before" : ""));
            if (signed_in_before)
                must(sign_in("ben"));
            else
                must(sign_out());
            const auto before = get_cloud_auth_state();
            const auto saved_before = saved_files();
            EXPECT_EQ(error_of(sign_in_that_fails(remember)), error);
            EXPECT_EQ(saved_files(), saved_before);
            EXPECT_EQ(get_cloud_auth_state(), before);
            // The page was told of no new session, so no request may carry one.
            cloud.call("clearRequests");
            must(validate());
            const auto sent = cloud.requests();
            ASSERT_EQ(sent.size(), signed_in_before ? 1 : 0);
            if (before) {
                EXPECT_EQ(sent[0]["headers"]["authorization"], "Bearer " + before->access_token);
            }
            restart();
            EXPECT_EQ(signed_in_user(), signed_in_before ? "ben" : "");
        }
    }

    // This session lives in memory alone, so the test checks it without a restart, which would
    // lose it.
    must(sign_in("ben", false));
    must(make_folders(sealed_file / "undeletable"));
    EXPECT_THAT(error_of(sign_in("ada", false)), StartsWith("Cannot clear Cloud session: "));
    EXPECT_EQ(signed_in_user(), "ben");
}

class RememberedSession : public Sandbox {
protected:
    // The session belongs to the process, so one left by an earlier test would hide the files that
    // these tests put in place.
    RememberedSession() { set_cloud_auth_state(std::nullopt); }

    // Protects text for the current user, which gives tests files that the session code can open.
    static std::string sealed(std::string_view plain)
    {
        return std::string(text_of(must(os::protect_data(os::ProtectionScope::User, bytes_of(plain)))));
    }

    // Has no access token and still counts as ready: the session id and the remember flag are what
    // inspection looks at.
    const CloudAuthState remembered{.session_id = "s", .session_expires_at = "soon", .remember_me = true};
    const Path sealed_file = config_file("cloud-session.dpapi");
    const Path legacy_file = config_file("cloud-session.json");
};

TEST_F(RememberedSession, InspectionNamesWhatIsWrongWithTheFile)
{
    const auto good = sealed(json::compact(remembered));
    auto altered = good;
    altered[good.size() / 2] ^= 1;
    // Data sealed while this variable points elsewhere cannot be opened once it is unset again,
    // which makes it the file of another user.
    set_environment("XDG_DATA_HOME", home() / "another user");
    const auto foreign = sealed(json::compact(remembered));
    set_environment("XDG_DATA_HOME", std::nullopt);

    // The digits stand for file present, readable, remember enabled and session id present,
    // followed by the expiry. So "1100 " is a file that opens but has the flag off, no usable id
    // and no expiry. The last value tells whether the session loads, which it does even with the
    // flag off.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {good, "DPAPI_SESSION_READY 1111 soon", true},
        {sealed(json::compact(CloudAuthState{.session_id = " "})), "REMEMBER_DISABLED 1100 ", true},
        {sealed("{}"), "DPAPI_SESSION_INVALID 1100 ", false},
        {altered, "DPAPI_DECRYPT_FAILED 1000 ", false},
        {foreign, "DPAPI_DECRYPT_FAILED 1000 ", false},
        {json::compact(remembered), "DPAPI_DECRYPT_FAILED 1000 ", false},
    };
    // Inspection looks for the sealed file alone, so a plain one beside it does not count.
    put_file(legacy_file, json::compact(remembered));
    EXPECT_EQ(inspect_remembered_cloud_session().code, "DPAPI_SESSION_NOT_FOUND");
    for (const auto& [content, expected, loads] : cases) {
        put_file(sealed_file, content);
        const auto status = inspect_remembered_cloud_session();
        EXPECT_EQ(fmt::format("{} {:d}{:d}{:d}{:d} {}", status.code, status.file_present, status.dpapi_readable,
                      status.remember_enabled, status.session_id_present, status.expires_at),
            expected);
        // With nothing in memory, the next call has to read the file again. A file that fails to
        // load is left unchanged.
        set_cloud_auth_state(std::nullopt);
        EXPECT_EQ(get_cloud_auth_state().has_value(), loads) << expected;
        EXPECT_EQ(must(read_file(sealed_file)), content);
    }

    // Comes last, as the cases above need the usual folder. A location that cannot be used has its
    // own code and is not reported as a missing file.
    set_environment("XDG_CONFIG_HOME", legacy_file);
    EXPECT_EQ(inspect_remembered_cloud_session().code, "DPAPI_PATH_UNAVAILABLE");
}

TEST_F(RememberedSession, ThePlainFileOfOlderReleasesIsSealedOrDeleted)
{
    // A default state has no session id and is not worth sealing, so its file is deleted.
    put_file(legacy_file, json::compact(CloudAuthState()));
    EXPECT_EQ(get_cloud_auth_state(), std::nullopt);
    EXPECT_THAT(must(list_folder(legacy_file.parent_path())), IsEmpty());

    // A conversion that cannot be saved is tried again at the next start.
    put_file(legacy_file, json::compact(remembered));
    {
        // Sixteen bytes are too few for a sealed session. The plain file must stay, with no
        // partial file beside it, because it is still the sole copy.
        const FileSizeLimit full_disk(16);
        EXPECT_EQ(load_saved_cloud_session(), std::nullopt);
    }
    EXPECT_THAT(must(list_folder(legacy_file.parent_path())), ElementsAre(legacy_file));

    // Finding no session earlier is not remembered as an answer: this call looks at the disk again
    // and converts the file.
    EXPECT_EQ(get_cloud_auth_state(), remembered);
    EXPECT_THAT(must(list_folder(legacy_file.parent_path())), ElementsAre(sealed_file));
    EXPECT_EQ(load_saved_cloud_session(), remembered);
}

} // namespace
} // namespace velmora
