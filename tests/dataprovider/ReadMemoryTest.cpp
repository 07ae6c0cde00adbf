// What reads hold is one count for the whole process: reads side by side, on
// any thread, are refused together as soon as the count would pass a limit.
#include "DataProvider/connection/ReadBudget.h"
#include "DataProvider/volume/DocumentReads.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "TempFolder.h"
#include "VolumeFixture.h"

#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t MB = 1024 * 1024;

TEST(ReadMemoryTest, LimitIsFourTimesTheFileWithAFloor)
{
    // An unknown size (-1) and an empty file get the floor. Four times 64 MB is exactly the floor,
    // so one byte more adds 4 to the limit. Four times 2^62 would be 2^64 and wrap to 0, so the
    // limit stays at the largest value instead.
    const struct
    {
        std::int64_t fileBytes;
        std::uint64_t limit;
    } cases[] = {
        {-1, 256 * MB},         {0, 256 * MB},
        {64 * MB, 256 * MB},    {64 * MB + 1, 256 * MB + 4},
        {1024 * MB, 4096 * MB}, {std::int64_t{1} << 62, ~std::uint64_t{0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileBytes);
        EXPECT_EQ(TReadMemory::LimitFor(c.fileBytes), c.limit);
    }
}

TEST(ReadMemoryTest, ReadsSideBySideShareOneCountAndAreRefusedAsSoonAsItPasses)
{
    // The count belongs to the process, so whatever is already held goes into each limit and
    // expected value below.
    const std::uint64_t base = TReadMemory::ProcessHeld();
    TReadMemory names(base + 100, "node names");
    TReadMemory pictures(base + 100, "node pictures");
    names.Charge(60);
    pictures.Charge(40);
    // 60 and 40 reach the limit exactly, which is still allowed; only the next byte passes it.
    EXPECT_EQ(TReadMemory::ProcessHeld(), base + 100);
    try {
        pictures.Charge(1);
        FAIL() << "the 101st byte was allowed";
    } catch (const EReadBudgetExceeded& e) {
        EXPECT_STREQ(e.what(), "Volume reads too much");
        // The message is the same for each refusal, while the cause names the holder that asked.
        EXPECT_NE(e.Cause().find("node pictures"), std::string::npos) << e.Cause();
    }
    EXPECT_EQ(pictures.Held(), 40u) << "a refused charge counts nothing";
    // Added without an overflow check, this charge would wrap the count to base + 99, which looks
    // like less than the limit.
    EXPECT_THROW(names.Charge(~std::uint64_t{0}), EReadBudgetExceeded);
    EXPECT_EQ(TReadMemory::ProcessHeld(), base + 100);

    // What is given back may be taken again, by either.
    names.Release(30);
    pictures.Charge(30);
    EXPECT_EQ(names.Held(), 30u);
    EXPECT_EQ(pictures.Held(), 70u);
    names.Release(1000); // no more than it holds
    // The 30 that names still held are gone and the 70 of pictures stay. Taking off the full 1000
    // would eat into what other holders have charged.
    EXPECT_EQ(TReadMemory::ProcessHeld(), base + 70);
}

TEST(ReadMemoryTest, WhatIsHeldIsGivenBackWhenTheHolderGoesOrMoves)
{
    const std::uint64_t base = TReadMemory::ProcessHeld();
    {
        TReadMemory first(base + MB, "documents");
        first.Charge(1000);
        TReadMemory moved(std::move(first));
        EXPECT_EQ(moved.Held(), 1000u);
        // The charge changed hands and was not counted twice.
        EXPECT_EQ(TReadMemory::ProcessHeld(), base + 1000);
        TReadMemory other(base + MB, "documents");
        other.Charge(500);
        other = std::move(moved); // gives back its own 500 and takes the 1000
        EXPECT_EQ(TReadMemory::ProcessHeld(), base + 1000);
    }
    // Three holders went out of scope, but only the last one assigned still held the 1000, so it
    // is given back once.
    EXPECT_EQ(TReadMemory::ProcessHeld(), base);
}

TEST(ReadMemoryTest, ThreadsChargingAtOnceNeverPassTheLimitTogether)
{
    const std::uint64_t base = TReadMemory::ProcessHeld();
    // Otherwise a higher peak left by an earlier test would fail the check at the end.
    TReadMemory::ResetPeak();
    constexpr std::uint64_t Limit = 10'000;
    std::atomic<std::uint64_t> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Each thread has its own holder; what the threads share is the process count behind
            // it.
            TReadMemory reads(base + Limit, "node names");
            // Even a thread running alone is refused: 1,428 charges of 7 make 9,996, and the next
            // would make 10,003.
            for (int i = 0; i < 20'000; ++i) {
                try {
                    reads.Charge(7);
                } catch (const EReadBudgetExceeded&) {
                    ++refused;
                    reads.ReleaseAll();
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_GT(refused.load(), 0u);
    // The peak is checked because a brief overshoot between two threads would no longer show in
    // the final count.
    EXPECT_LE(TReadMemory::ProcessPeak(), base + Limit);
    EXPECT_EQ(TReadMemory::ProcessHeld(), base);
}

// Names, pictures and documents of a volume each stop as soon as what the
// process holds would pass the volume's limit, whoever holds the rest; once it
// is given back they read.
TEST(ReadMemoryTest, VolumeReadsStopWhenTheProcessHoldsTheRest)
{
    const zktest::TempFolder dir;
    const std::string path = dir.File("v.zkv4");
    zktest::VolumeSpec spec;
    // The name, the picture and the document are 20,000 bytes each, twice the room that the loop
    // below leaves free.
    spec.nodes.push_back({1, 0, 2, 1, std::string(20000, 'n'), 1, 1});
    spec.images.push_back({1, zktest::Bytes(20000, 7)});
    spec.objects.push_back({1, QByteArray(20000, 'd')});
    zktest::WriteVolume(path, spec, nullptr);
    const TDataBase db(path, nullptr);
    const std::uint64_t limit = db.DB().ReadMemoryLimit();
    EXPECT_EQ(limit, TReadMemory::LimitFor(db.DB().FileBytes()));

    const struct
    {
        const char* what;
        std::function<void()> read;
    } cases[] = {
        {"node names", [&] { db.GetTreeNodes(1, 0); }},
        {"node pictures", [&] { db.GetNodeImages(); }},
        {"node pictures", [&] { db.ForEachNodeImage([](const TBytes*) {}); }},
        {"documents", [&] { TDocumentReads(db).Read(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TReadMemory others(limit, "other reads");
        // Leaves exactly 10,000 bytes for the whole process, whatever was held before.
        others.Charge(limit - TReadMemory::ProcessHeld() - 10000);
        try {
            c.read();
            ADD_FAILURE() << "read past the limit";
        } catch (const EReadBudgetExceeded& e) {
            EXPECT_NE(e.Cause().find(c.what), std::string::npos) << e.Cause();
        }
        EXPECT_EQ(TReadMemory::ProcessHeld(), others.Held()) << "the refused read holds nothing";
        others.ReleaseAll();
        // The same connection is used again, so a refusal must not leave the volume unreadable.
        EXPECT_NO_THROW(c.read());
    }
}

} // namespace
