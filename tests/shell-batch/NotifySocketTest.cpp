#include "platform/NotifySocket.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "NotifyListener.h"
#include "platform/NotifySender.h"
#include "platform/NotifyTarget.h"

using namespace logvane;
using logvane::testing::NotifyListener;
using logvane::testing::NotifyRecord;
using logvane::testing::StuckListener;

TEST(NotifySocket, RecordIsIdentifierLengthAndTextLittleEndian) {
  EXPECT_EQ(platform::EncodeNotifyRecord(0x04030201u, "Transfer started"),
            std::string("\x01\x02\x03\x04\x10\x00\x00\x00", 8) + "Transfer started");
  EXPECT_EQ(platform::EncodeNotifyRecord(0xFFFFFFFFu, ""), std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8));
  // No terminator travels with the text.
  EXPECT_EQ(platform::EncodeNotifyRecord(7, "a").size(), 9u);
}

TEST(NotifySocket, RecordsArriveInOrderEachOnItsConnection) {
  NotifyListener listener;
  ASSERT_TRUE(listener.ok());
  platform::NotifySocket socket(listener.path());
  const std::vector<std::string> texts = {"Transfer started", "Progress 1/?", "Pos=46.500000,8.000000,1234",
                                          std::string(5000, 'x'), "Transfer completed"};
  for (const std::string& text : texts) EXPECT_TRUE(socket.send(42, text));
  const std::vector<NotifyRecord> got = listener.waitFor(texts.size());
  ASSERT_EQ(got.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(got[i], (NotifyRecord{42, texts[i]}));
  EXPECT_EQ(listener.connections(), static_cast<int>(texts.size()));
}

// After the parse-time probe (a connection without a record), a listener
// that reads one record per connection gets every record.
TEST(NotifySocket, ListenerThatReadsOneRecordPerConnectionGetsThemAll) {
  NotifyListener listener(/*closeAfterEach=*/true);
  ASSERT_TRUE(listener.ok());
  EXPECT_TRUE(platform::NotifyListenerExists(listener.path()));
  platform::NotifySocket socket(listener.path());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(socket.send(1, "Byte count " + std::to_string(i)));
  const std::vector<NotifyRecord> got = listener.waitFor(3);
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i].text, "Byte count " + std::to_string(i));
  EXPECT_EQ(listener.connections(), 4);
}

TEST(NotifySocket, NoListenerTakesNothing) {
  NotifyListener listener;
  ASSERT_TRUE(listener.ok());
  platform::NotifySocket missing(listener.folder() + "/nobody");
  EXPECT_FALSE(missing.send(1, "Transfer started"));
  platform::NotifySocket empty("");
  EXPECT_FALSE(empty.send(1, "Transfer started"));
  platform::NotifySocket tooLong("/" + std::string(200, 'a'));
  EXPECT_FALSE(tooLong.send(1, "Transfer started"));
}

// Sends from several threads never interleave inside a record.
TEST(NotifySocket, ConcurrentSendsKeepRecordsWhole) {
  NotifyListener listener;
  ASSERT_TRUE(listener.ok());
  platform::NotifySocket socket(listener.path());
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&socket, t] {
      for (int i = 0; i < 50; ++i) socket.send(static_cast<std::uint32_t>(t), std::string(300, 'a' + t));
    });
  }
  for (std::thread& sender : senders) sender.join();
  const std::vector<NotifyRecord> got = listener.waitFor(200);
  ASSERT_EQ(got.size(), 200u);
  for (const NotifyRecord& record : got) {
    EXPECT_EQ(record.text, std::string(300, static_cast<char>('a' + record.identifier)));
  }
}

// A send to a listener whose queue of connections is full waits, and
// cancel() ends that wait (and every later send) at once.
TEST(NotifySocket, CancelEndsTheWaitForAStuckListener) {
  StuckListener stuck(0);
  ASSERT_TRUE(stuck.ok());
  platform::NotifySocket socket(stuck.path());
  EXPECT_TRUE(socket.send(1, "fits the queue"));
  bool second = true;
  std::thread sender([&] { second = socket.send(1, "waits"); });
  socket.cancel();
  sender.join();
  EXPECT_FALSE(second);
  EXPECT_FALSE(socket.send(1, "after the end"));
  EXPECT_EQ(stuck.takeWaiting(), (std::vector<NotifyRecord>{{1, "fits the queue"}}));
}

// The sending thread delivers every record, in the order posted, to a
// listener that keeps taking them.
TEST(NotifySender, LiveListenerGetsEveryRecordInOrder) {
  NotifyListener listener;
  ASSERT_TRUE(listener.ok());
  std::vector<NotifyRecord> expected;
  {
    platform::NotifySender sender(listener.path());
    for (std::uint32_t i = 0; i < 3000; ++i) {
      expected.push_back({i, "Pos=" + std::to_string(i)});
      sender.post(i, expected.back().text);
    }
    EXPECT_EQ(sender.finish(), 0u);
    EXPECT_EQ(sender.delivered(), 3000u);
  }
  EXPECT_EQ(listener.waitFor(3000), expected);
}

// A listener that never accepts costs no poster a wait: records beyond the
// queue's room are dropped at once, the start and end texts still find a
// place, and the end gives up on the rest. Nothing but the listener's own
// queue was delivered.
TEST(NotifySender, StuckListenerLosesRecordsAndCountsThem) {
  StuckListener stuck(1);
  ASSERT_TRUE(stuck.ok());
  using Room = platform::NotifySender::Room;
  platform::NotifySender sender(stuck.path(), 4);
  sender.post(7, "Transfer started", Room::Always);
  for (int i = 0; i < 20; ++i) sender.post(7, "Progress " + std::to_string(i));
  sender.post(7, "Transfer completed", Room::Always);
  // 22 posted; at most one in flight and 4 + 2 queued.
  EXPECT_GE(sender.dropped(), 15u);
  const std::size_t dropped = sender.finish(200, 200);
  EXPECT_EQ(dropped, 22u - sender.delivered());
  sender.post(7, "after the end");
  EXPECT_EQ(sender.dropped(), 23u - sender.delivered());

  const std::vector<NotifyRecord> waiting = stuck.takeWaiting();
  EXPECT_EQ(waiting.size(), sender.delivered());
  ASSERT_FALSE(waiting.empty());
  EXPECT_EQ(waiting.front(), (NotifyRecord{7, "Transfer started"}));
}
