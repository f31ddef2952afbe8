/*
 * Checks the two answer policies used while saving: ReplacePolicy, which settles what to do when a
 * planned name is already taken, and WriteErrorPolicy, which settles whether to go on after a
 * write error. The fixture's callback records every question and answers from a queue of scripted
 * replies, so each test can check how often the user was asked and with what. Taken names come
 * only from the fixture's set, so no disk is touched.
 */
#include "results/save_answers.h"

#include <deque>
#include <set>

#include <gtest/gtest.h>

namespace qvx {
namespace {

using enum ReplaceChoice;

// A destination folder's names, and a user who answers from a script.
struct Conflicts : ::testing::Test {
    // The transparent std::less<> lets contains take the string_view that NameTaken passes without
    // building a std::string.
    std::set<std::string, std::less<>> names{"a.jpg", "a (2).jpg", "b.jpg", "c.txt", "mine.jpg"};
    std::deque<ReplaceReply> replies;
    std::vector<ReplaceQuestion> asked;
    ReplacePolicy policy{[this](const ReplaceQuestion& question) {
        asked.push_back(question);
        // Running out of scripted replies means the policy asked more often than the test allows;
        // the test fails and the callback still returns a Cancel reply.
        if (replies.empty()) {
            ADD_FAILURE() << "asked once too often about " << question.existingName;
            return ReplaceReply{Cancel, "", false};
        }
        ReplaceReply reply = replies.front();
        replies.pop_front();
        return reply;
    }};
    ReplacePolicy::NameTaken taken = [this](std::string_view name) { return names.contains(name); };

    ReplaceDecision decide(std::string_view name) { return policy.decide("DCIM", name, taken); }
};

TEST_F(Conflicts, EachAnswerForOneFile) {
    replies = {{Overwrite, "", false}, {Skip, "", false}, {Cancel, "", false}};
    const ReplaceDecision overwrite = decide("a.jpg");
    EXPECT_EQ(overwrite.choice, Overwrite);
    EXPECT_EQ(overwrite.name, "a.jpg");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].folder, "DCIM");
    EXPECT_EQ(asked[0].existingName, "a.jpg");
    EXPECT_EQ(asked[0].suggestedName, "a (3).jpg");  // "a (2).jpg" is taken too

    EXPECT_EQ(decide("b.jpg").choice, Skip);
    EXPECT_EQ(decide("c.txt").choice, Cancel);
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(Conflicts, RenameTakesTheTypedNameOrTheSuggestion) {
    replies = {{Rename, "new.jpg", false}, {Rename, "", false}};
    EXPECT_EQ(decide("a.jpg").name, "new.jpg");
    const ReplaceDecision suggested = decide("b.jpg");
    EXPECT_EQ(suggested.choice, Rename);
    EXPECT_EQ(suggested.name, "b (2).jpg");
}

TEST_F(Conflicts, ATypedNameThatIsTakenOrUnusableIsAskedAboutAgain) {
    replies = {
        {Rename, "mine.jpg", false}, {Rename, "../up.jpg", false}, {Rename, "ok.jpg", false}};
    const ReplaceDecision decision = decide("a.jpg");
    EXPECT_EQ(decision.name, "ok.jpg");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].existingName, "mine.jpg");
    EXPECT_EQ(asked[1].suggestedName, "mine (2).jpg");
}

TEST_F(Conflicts, AUserWhoKeepsTypingTakenNamesGetsTheFreeOne) {
    // Sixteen replies that each type a taken name: the policy stops asking after the sixteenth and
    // falls back to the free suggestion, and a seventeenth question would hit ADD_FAILURE.
    replies.assign(16, {Rename, "mine.jpg", false});
    const ReplaceDecision decision = decide("a.jpg");
    EXPECT_EQ(decision.choice, Rename);
    EXPECT_EQ(decision.name, "a (3).jpg");
    EXPECT_EQ(asked.size(), 16u);
}

TEST_F(Conflicts, AnAnswerForAllIsNotAskedAgain) {
    for (const ReplaceChoice choice : {Overwrite, Skip, Cancel}) {
        // A fresh policy per choice, whose asks counter lives in the mutable lambda, so a second
        // question within one policy fails the test.
        ReplacePolicy once{[&, asks = 0](const ReplaceQuestion&) mutable {
            EXPECT_EQ(++asks, 1) << "asked again";
            return ReplaceReply{choice, "", true};
        }};
        for (const std::string_view name : {"a.jpg", "b.jpg", "c.txt"}) {
            const ReplaceDecision decision = once.decide("", name, taken);
            EXPECT_EQ(decision.choice, choice);
            EXPECT_EQ(decision.name, name);
        }
    }
}

TEST_F(Conflicts, RenameForAllNumbersEveryLaterFile) {
    replies = {{Rename, "first.jpg", true}};
    EXPECT_EQ(decide("a.jpg").name, "first.jpg");
    // After Rename for all, later conflicts take their numbered suggestion unasked; a.jpg comes
    // out as a (3).jpg because a (2).jpg is in the taken set.
    EXPECT_EQ(decide("b.jpg").name, "b (2).jpg");
    EXPECT_EQ(decide("a.jpg").name, "a (3).jpg");
    EXPECT_EQ(asked.size(), 1u);
}

TEST(WriteErrors, AbortSkipAndSkipAll) {
    const Error full{ErrorCode::Io, "No space left on device", std::nullopt};
    std::deque<WriteErrorChoice> replies{WriteErrorChoice::Skip, WriteErrorChoice::SkipAll,
                                         WriteErrorChoice::Abort};
    std::vector<std::string> asked;
    WriteErrorPolicy policy([&](std::string_view file, const Error& error) {
        EXPECT_EQ(error.message, full.message);
        asked.emplace_back(file);
        const auto reply = replies.front();
        replies.pop_front();
        return reply;
    });
    // Skip and SkipAll both go on; after SkipAll the callback is not called again, so the queued
    // Abort is never reached.
    EXPECT_TRUE(policy.skipAndGoOn("DCIM/a.jpg", full));
    EXPECT_TRUE(policy.skipAndGoOn("DCIM/b.jpg", full));
    EXPECT_TRUE(policy.skipAndGoOn("DCIM/c.jpg", full));  // Skip All: not asked
    EXPECT_EQ(asked, (std::vector<std::string>{"DCIM/a.jpg", "DCIM/b.jpg"}));

    WriteErrorPolicy abort([](std::string_view, const Error&) { return WriteErrorChoice::Abort; });
    EXPECT_FALSE(abort.skipAndGoOn("x", full));
}

}  // namespace
}  // namespace qvx
