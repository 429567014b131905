/*
 * Checks that a pool hands out one shared copy of equal texts, drops a text when its last share
 * goes, and may itself go first. The effect of sharing and resetting is read from the pool's size,
 * on one thread and then on four.
 */
#include "walk/text_pool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace wendaro {
namespace {

TEST(TextPool, KeepsEachTextOnceWhileItIsHeldAndLetsItGoWithItsLastHolder)
{
    TextPool pool;
    const std::string long_address = "http://a.test/" + std::string(2'000'000, 'x');
    SharedText first = pool.share(long_address);
    SharedText again = pool.share(long_address);
    const SharedText other = pool.share("http://b.test/");
    EXPECT_EQ(first, again) << "an equal text is the same share";
    EXPECT_NE(first, other);
    EXPECT_EQ(*first, long_address);
    EXPECT_EQ(pool.size(), 2U);
    first.reset();
    EXPECT_EQ(pool.share(long_address), again) << "still held";
    again.reset();
    // Both named shares of the long text are gone, so just the one still held by other counts.
    EXPECT_EQ(pool.size(), 1U) << "let go with its last holder";
    EXPECT_EQ(*pool.share(long_address), long_address) << "and made anew";
}

TEST(TextPool, AShareOutlivesThePool)
{
    SharedText kept;
    {
        TextPool pool;
        kept = pool.share("http://kept.test/");
    }
    EXPECT_EQ(*kept, "http://kept.test/");
}

// Texts let go on other threads while the pool shares the same ones.
TEST(TextPool, SharesAndLetsGoFromSeveralThreads)
{
    TextPool pool;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool] {
            for (int i = 0; i < 20'000; ++i) {
                // The threads cycle through the same 50 texts, so one may drop the last share
                // while another asks for it.
                const SharedText text = pool.share("http://" + std::to_string(i % 50) + ".test/");
                ASSERT_EQ(*text, "http://" + std::to_string(i % 50) + ".test/");
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(pool.size(), 0U);
}

} // namespace
} // namespace wendaro
