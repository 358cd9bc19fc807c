/*
 * Checks the two ways in which files are written here: replacing a whole file through a temporary
 * sibling, and appending lines to a log. The replacement tests provoke failures, crashes, long
 * names and concurrent writers, and look both at the content and at what remains in the folder.
 * The log tests do the same with threads, hostile messages and links or pipes in a log's place.
 * Work that could block for ever, or that needs a second process, runs in a fork with a time
 * limit.
 */
#include "common/scope_exit.h"
#include "common/text.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "storage/replace_file.h"
#include "support/child_process.h"
#include "support/sandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <thread>

namespace velmora {
namespace {

using Storage = Sandbox;
using testing::HasSubstr;
using testing::Not;
using testing::UnorderedElementsAreArray;

// The jthreads join when the vector is destroyed, so this returns only after all four are done,
// and work may safely refer to the caller's locals. It runs concurrently and must allow for that.
void on_four_threads(const std::function<void(char)>& work)
{
    std::vector<std::jthread> threads;
    for (const char letter : {'a', 'b', 'c', 'd'})
        threads.emplace_back(work, letter);
}

TEST_F(Storage, AFailedReplacementKeepsTheOldContent)
{
    const ReplaceOptions steps{.write_context = "Cannot write", .commit_context = "Cannot activate"};
    const auto path = home() / "state.json";
    must(replace_file(path, "old"));

    // Called on the spot so that the limit ends with the lambda; the writes further down must not
    // be subject to it.
    const auto too_long = [&] {
        // The new content has 14 bytes and the limit is 4, so the write fails before anything is
        // moved into place.
        const FileSizeLimit small(4);
        return replace_file(path, "new and longer", steps);
    }();
    EXPECT_EQ(error_of(too_long), "Cannot write: File too large (os error 27)");
    EXPECT_EQ(must(read_file(path)), "old");

    must(make_folders(home() / "folder"));
    // Here the write succeeds and the rename onto a folder fails, which is why the message has the
    // other context.
    EXPECT_EQ(error_of(replace_file(home() / "folder", "x", steps)), "Cannot activate: Is a directory (os error 21)");
    // Neither failure may leave its temporary file behind.
    EXPECT_THAT(must(list_folder(home())), ElementsAre(home() / "folder", path));
}

// For a claim on the new file that others must find from the moment it is in place.
TEST_F(Storage, AReplacementIgnoresWhatLiesAtTheTemporaryPath)
{
    put_file(home() / "victim", "untouched");
    // Opening this fixed name for writing would go through the link and put the secret into the
    // victim.
    std::filesystem::create_symlink(home() / "victim", home() / "key.tmp");
    put_file(home() / "key.0123456789abcdef.tmp", "someone's");

    must(replace_file(home() / "key", "secret", {.access = os::Access::OwnerOnly}));
    EXPECT_EQ(must(read_file(home() / "victim")), "untouched");
    EXPECT_EQ(mode_of(home() / "key"), 0600);
    EXPECT_TRUE(is_link(home() / "key.tmp"));
    // Both are listed as leftovers although the replacement did not remove them: the one is a
    // link, the other was written only just now.
    EXPECT_THAT(
        leftover_siblings(home() / "key"), ElementsAre(home() / "key.0123456789abcdef.tmp", home() / "key.tmp"));
}

// Its own time, not that of what a link leads to.
void set_written_ago(const Path& path, std::chrono::minutes ago)
{
    const auto then = std::chrono::system_clock::now() - ago;
    const auto seconds = std::chrono::system_clock::to_time_t(then);
    // The two entries are the times of access and modification; both are set to the same whole
    // second.
    const std::array<timespec, 2> times{timespec{seconds, 0}, timespec{seconds, 0}};
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(Storage, AReplacementClearsOnlyWhatACrashedOneLeftLongAgo)
{
    using namespace std::chrono_literals;
    enum class Kind { File, Folder, Link };
    // To be cleared, a sibling must be a regular file, carry the file's name followed by exactly
    // 16 lower-case hexadecimal digits and .tmp, and be more than an hour old: 61 minutes are
    // enough, 59 are not. Being listed as a leftover depends on the name alone, so folders, links
    // and fresh files are listed but stay. The plain record.json.tmp is listed too, yet is not
    // cleared at any age tried here.
    const struct {
        std::string_view name;
        Kind kind;
        std::chrono::minutes age;
        bool cleared;
        bool leftover; // Named as a crashed replacement would have named it.
    } siblings[] = {
        {"record.json.0123456789abcdef.tmp", Kind::File, 61min, true, true},
        {"record.json.fedcba9876543210.tmp", Kind::File, 59min, false, true},
        {"record.json.aaaaaaaaaaaaaaaa.tmp", Kind::File, 0min, false, true},
        {"record.json.1111111111111111.tmp", Kind::Folder, 120min, false, true},
        {"record.json.2222222222222222.tmp", Kind::Link, 120min, false, true},
        {"record.json.tmp", Kind::File, 120min, false, true},
        {"record.json.0123456789ABCDEF.tmp", Kind::File, 120min, false, false},
        {"record.json.0123456789abcde.tmp", Kind::File, 120min, false, false},
        {"record.json.0123456789abcdef0.tmp", Kind::File, 120min, false, false},
        {"record.json.backup.tmp", Kind::File, 120min, false, false},
        {"record.json.0123456789abcdef.tmp.old", Kind::File, 120min, false, false},
        {"other.json.0123456789abcdef.tmp", Kind::File, 120min, false, false},
    };
    const auto path = home() / "record.json";
    const auto target = home() / "target";
    put_file(target, "the customer's");
    // The target is as old as the link to it, so a cleanup that followed the link would find a
    // regular file old enough to be cleared.
    set_written_ago(target, 120min);
    // The record itself does not exist yet, but the replacement below will create it.
    std::vector<Path> remaining{path, target};
    std::vector<Path> leftovers;
    for (const auto& [name, kind, age, cleared, leftover] : siblings) {
        const auto sibling = home() / name;
        if (kind == Kind::File)
            put_file(sibling, "left by a crash");
        else if (kind == Kind::Folder)
            must(make_folders(sibling));
        else
            std::filesystem::create_symlink(target, sibling);
        // Dating comes after creation, since writing the file would set its time to now again.
        set_written_ago(sibling, age);
        if (!cleared)
            remaining.push_back(sibling);
        // The list is compared after the replacement, so the sibling cleared by then is left out.
        if (leftover && !cleared)
            leftovers.push_back(sibling);
    }

    // This one call both writes the file and clears the old sibling; no separate cleanup is
    // called.
    must(replace_file(path, "new"));
    EXPECT_EQ(must(read_file(path)), "new");
    EXPECT_THAT(must(list_folder(home())), UnorderedElementsAreArray(remaining));
    EXPECT_THAT(leftover_siblings(path), UnorderedElementsAreArray(leftovers));
    EXPECT_EQ(must(read_file(target)), "the customer's");
}

TEST_F(Storage, AFileOfTheLongestNameIsReplacedAndItsLeftoversCleared)
{
    using namespace std::chrono_literals;
    // The string constructor repeats only a single byte, whereas the face takes four.
    const auto repeated = [](std::string_view text, size_t times) {
        std::string whole;
        for (size_t i = 0; i < times; ++i)
            whole += text;
        return whole;
    };
    // The 255 bytes of a name leave 234 for the file's own name in its sibling's, cut where a character begins.
    const std::string_view face = "\U0001F600";
    // The first name has 59 * 4 + 12 = 248 bytes. Cutting it at 234 would split the 59th face,
    // which ends at byte 236, so the stem keeps 58 faces or 232 bytes. The second is cut from 255
    // to 234, and the third fits exactly and stays whole.
    const struct {
        std::string name;
        std::string stem;
    } files[] = {
        {repeated(face, 59) + " (2).desktop", repeated(face, 58)},
        {std::string(255, 'n'), std::string(234, 'n')},
        {std::string(234, 's'), std::string(234, 's')},
    };
    for (const auto& [name, stem] : files) {
        const auto path = home() / name;
        const auto abandoned = home() / (stem + ".0123456789abcdef.tmp");
        const auto young = home() / (stem + ".fedcba9876543210.tmp");
        put_file(abandoned, "left by a crash");
        // Just over an hour old, so it may be cleared; the one below is fresh and could belong to
        // a replacement still under way.
        set_written_ago(abandoned, 61min);
        put_file(young, "still being written");
        EXPECT_THAT(leftover_siblings(path), UnorderedElementsAreArray({abandoned, young})) << name;

        must(replace_file(path, "new"));
        EXPECT_EQ(must(read_file(path)), "new");
        EXPECT_THAT(must(list_folder(home())), UnorderedElementsAreArray({path, young})) << name;
        // The folder has to be empty again, as the next case compares its whole listing.
        must(remove_if_present(path));
        must(remove_if_present(young));
    }
}

TEST_F(Storage, ReadersNeverSeeAMixtureOfReplacements)
{
    on_four_threads([&](char letter) {
        for (int round = 0; round < 10; ++round) {
            must(replace_file(home() / "state", std::string(100'000, letter)));
            const auto content = must(read_file(home() / "state"));
            // Another thread may have replaced the file between the write and the read, so the
            // letter is not known. Whichever comes first must fill all 100,000 places.
            EXPECT_TRUE(content == std::string(100'000, content.at(0)));
        }
    });
}

TEST_F(Storage, ReadersNeverSeeAMixtureOfTwoProcessesReplacements)
{
    constexpr size_t CONTENT_SIZE = MIB;
    const auto path = home() / "record.json";
    const auto writer = [&](char letter) {
        // The letter is captured by value because the parameter is gone once the outer lambda
        // returns; the path outlives both processes' start and can be captured by reference.
        return [&path, letter] {
            int failures = 0;
            // Failures are counted and checked once at the end, so the rounds go on after a failed
            // one.
            for (int round = 0; round < 100; ++round)
                failures += replace_file(path, std::string(CONTENT_SIZE, letter)) ? 0 : 1;
            EXPECT_EQ(failures, 0);
        };
    };
    // The file must exist before the first read, which may come before either writer has finished
    // a round.
    must(replace_file(path, std::string(CONTENT_SIZE, 'a')));
    ForkedWork first(writer('b'));
    ForkedWork second(writer('c'));

    int reads = 0;
    int mixtures = 0;
    // Reads go on for as long as either process writes. The upper bound ends the loop even if a
    // writer hangs, and the time limits below then report it.
    while ((first.running() || second.running()) && reads < 100'000) {
        const auto content = must(read_file(path));
        // The conditional operator binds more loosely than the or, so an empty file counts as a
        // mixture too. Testing for empty first also keeps front from being called on an empty
        // string.
        mixtures += content.empty() || content != std::string(CONTENT_SIZE, content.front()) ? 1 : 0;
        ++reads;
    }
    EXPECT_TRUE(first.succeeds_within(std::chrono::minutes(1)) && second.succeeds_within(std::chrono::minutes(1)));
    EXPECT_EQ(mixtures, 0) << "of " << reads << " reads";
    EXPECT_THAT(must(list_folder(home())), ElementsAre(path));
}

TEST_F(Storage, LogLinesOfSeveralThreadsStayWhole)
{
    const auto root = programdata_root();
    on_four_threads([&](char letter) {
        // Four threads with 50 rounds each make the 200 lines expected below. At 9000 letters a
        // message is longer than a common buffer of 8 KiB, so a line written in pieces could be
        // torn by another thread's.
        for (int round = 0; round < 50; ++round)
            must(append_installation_log(root, std::string(9000, letter)));
    });

    const auto log = must(read_file(home() / "ProgramData/Velmora/Logs/installation.log"));
    EXPECT_EQ(split_lines(log).size(), 200);
    // The last letter of a line says which thread wrote it, and the 9000 places after the prefix
    // must all hold that letter.
    for (const auto line : split_lines(log))
        EXPECT_TRUE(line.starts_with("[unix:") && line.ends_with("] " + std::string(9000, line.back())));
}

TEST_F(Storage, ALogMessageStaysOneLineAndKeepsNoSecret)
{
    const auto root = home() / "ProgramData/Velmora";
    // The line break is followed by a text that looks like the start of a genuine entry. If it got
    // through, the log would have two lines.
    must(append_installation_log(root, "Sign-in failed: password=hunter2\n[unix:1] Forged line"));
    const auto log = must(read_file(root / "Logs/installation.log"));
    EXPECT_EQ(split_lines(log).size(), 1);
    EXPECT_THAT(log, Not(HasSubstr("hunter2")));
    EXPECT_THAT(log, HasSubstr("[REDACTED]"));
}

TEST_F(Storage, TheLogNamesTheStepThatFailed)
{
    // A file where the folder belongs makes the first step fail, and a folder where the log
    // belongs makes the second one fail, so each message can be told by its context.
    put_file(home() / "one/Logs", "");
    must(make_folders(home() / "two/Logs/installation.log"));
    EXPECT_THAT(error_of(append_installation_log(home() / "one", "x")),
        StartsWith("Cannot create ProgramData log directory: "));
    EXPECT_THAT(error_of(append_installation_log(home() / "two", "x")),
        StartsWith("Cannot open ProgramData installation log: "));
}

// What someone put in a log's place keeps its content, and nothing waits for the other end of a pipe.
TEST_F(Storage, ALogLineGoesOnlyIntoARegularFileOfItsName)
{
    const auto root = programdata_root();
    const auto logs = root / "Logs";
    put_file(home() / ".bashrc", "mine\n");
    must(make_folders(logs));
    std::filesystem::create_symlink(home() / ".bashrc", logs / "installation.log");
    // Opening through this link with permission to create would make the file it names, which is
    // why nowhere is looked for at the end.
    std::filesystem::create_symlink(home() / "nowhere", logs / "shortcut-authority.jsonl");
    // This pipe has no reader, so a plain open for writing would wait; the next one gets a reader,
    // so there an open would succeed.
    ASSERT_EQ(mkfifo((logs / "runtime-cache-lifecycle.jsonl").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((logs / "runtime-session-audit.jsonl").c_str(), 0600), 0);
    // A pipe that someone reads does not take the line either.
    const int reader = open((logs / "runtime-session-audit.jsonl").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Closes the descriptor however the test ends, a failed ASSERT included.
    const ScopeExit close_reader([reader] { close(reader); });

    // In a child with a time limit, as an append that waited for a pipe's reader would otherwise
    // hang the test.
    ForkedWork logging([&] {
        EXPECT_EQ(error_of(append_installation_log(root, "x")),
            "Cannot open ProgramData installation log: Too many levels of symbolic links (os error 40)");
        for (const auto* file :
            {"shortcut-authority.jsonl", "runtime-cache-lifecycle.jsonl", "runtime-session-audit.jsonl"})
            EXPECT_THAT(error_of(append_log_line(root, {.file = file}, "x")), StartsWith("Cannot open audit log: "))
                << file;
    });
    EXPECT_TRUE(logging.succeeds_within(std::chrono::seconds(10)));

    EXPECT_EQ(must(read_file(home() / ".bashrc")), "mine\n");
    EXPECT_FALSE(path_exists(home() / "nowhere"));
    char byte = 0;
    // With no writer left, reading an empty pipe gives 0. A line that had gone into it would give
    // 1 here.
    EXPECT_EQ(read(reader, &byte, 1), 0);
}

} // namespace
} // namespace velmora
