// The notice over the sheet: passing notices go, the lasting one comes back.
#include "NoticeOverlay.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using zksheet::view::NoticeOverlay;

const QRect kArea(0, 0, 400, 300);
// Differs from kArea in both position and size, so place() has a real change to handle.
const QRect kMoved(30, 20, 200, 150);

// The steps run on a fresh overlay, and the other fields are the state expected afterwards. Steps
// call expire() themselves, so no case waits for time to pass.
struct NoticeCase
{
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    std::function<void(NoticeOverlay&)> steps;
    QString shown;
    bool passing; // a passing notice is up and will go
    bool lasting; // a lasting notice is kept
};

const NoticeCase kCases[] = {
    {"PassingNoticeShows", [](NoticeOverlay& n) { n.showPassing(QStringLiteral("p"), kArea); },
     QStringLiteral("p"), true, false},
    {"PassingNoticeGoes",
     [](NoticeOverlay& n) {
         n.showPassing(QStringLiteral("p"), kArea);
         n.expire();
     },
     QString(), false, false},
    {"LastingNoticeStays",
     [](NoticeOverlay& n) {
         n.showLasting(QStringLiteral("L"), kArea);
         // With no passing notice up, expiry must leave the lasting one alone.
         n.expire();
     },
     QStringLiteral("L"), false, true},
    {"LastingNoticeReturnsAfterAPassingOne",
     [](NoticeOverlay& n) {
         n.showLasting(QStringLiteral("L"), kArea);
         n.showPassing(QStringLiteral("p"), kArea);
         n.expire();
     },
     QStringLiteral("L"), false, true},
    {"MovingKeepsAPassingNoticePassing",
     [](NoticeOverlay& n) {
         n.showLasting(QStringLiteral("L"), kArea);
         n.showPassing(QStringLiteral("p"), kArea);
         n.place(kMoved);
     },
     QStringLiteral("p"), true, true},
    {"MovingShowsNothingNew",
     [](NoticeOverlay& n) {
         n.showPassing(QStringLiteral("p"), kArea);
         n.expire();
         // Moving must not bring back the text that has already expired.
         n.place(kMoved);
     },
     QString(), false, false},
    {"ClearEndsBoth",
     [](NoticeOverlay& n) {
         n.showLasting(QStringLiteral("L"), kArea);
         n.showPassing(QStringLiteral("p"), kArea);
         n.clear();
         // Expiry is what brings a kept lasting notice back, so calling it after clear() shows
         // that none was kept.
         n.expire();
     },
     QString(), false, false},
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const NoticeCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoticeTest : public ::testing::TestWithParam<NoticeCase>
{
};

TEST_P(NoticeTest, Shown)
{
    const NoticeCase& c = GetParam();
    // Declared before the overlay so that it is destroyed after it. It is never shown, so the
    // checks read the overlay's own state, not what is visible on screen.
    QWidget host;
    host.resize(kArea.size());
    NoticeOverlay notice(&host);
    c.steps(notice);
    EXPECT_EQ(notice.text(), c.shown);
    EXPECT_EQ(notice.passing(), c.passing);
    EXPECT_EQ(notice.hasLasting(), c.lasting);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoticeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
