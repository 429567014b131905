#include "app/form1/completion_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendaro {
namespace {

TEST(CompletionQueue, DeliversACompletionThatArrivesDuringAStepAfterTheStepInOrder)
{
    std::vector<std::string> log;
    CompletionQueue* queue = nullptr;
    CompletionQueue completions([&](std::string_view URL) {
        log.push_back("begin " + std::string(URL));
        if (URL == "a") {
            queue->arrive("b");
            queue->arrive("c");
        }
        log.push_back("end " + std::string(URL));
    });
    queue = &completions;
    completions.arrive("a");
    EXPECT_EQ(log, (std::vector<std::string>{"begin a", "end a", "begin b", "end b", "begin c", "end c"}));
}

} // namespace
} // namespace wendaro
