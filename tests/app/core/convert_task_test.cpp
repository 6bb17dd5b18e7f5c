/*
 * Runs task lists over fake books and checks output names, replace questions, kept failures,
 * stopping and console text. The fixture installs a fake document factory and a prompter in
 * process-wide hooks, and each test builds a list whose events reach a recording receiver. Most
 * runs happen on the test's own thread. In the threaded run a conversion thread works on a copy of
 * the list and hands questions and notices back to the test thread, which must be serving its
 * queue until the list reports its end.
 */
#include "app/convert_task.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <sstream>

#include "app/console_receiver.h"
#include "app/password_cache.h"
#include "app/user_cancel.h"
#include "conversion_fakes.h"
#include "platform/text_codec.h"
#include "test_support.h"

namespace app {
namespace {

using testing::FakeBook;

// Runs every call it is handed on the thread that runs Loop, and makes the
// handing thread wait for it, as the user interface does with sent messages.
class GuiThread {
 public:
  // Blocks until the call has run on the Loop thread; `get` also rethrows whatever the call threw.
  // Calling this from the Loop thread itself would hang, as nobody would be left to run the queue.
  void Send(std::function<void()> call) {
    std::packaged_task<void()> task(std::move(call));
    // The future has to be taken before the task is moved into the queue, since the moved-from
    // task no longer has a shared state.
    std::future<void> done = task.get_future();
    {
      std::lock_guard<std::mutex> hold(lock_);
      calls_.push_back(std::move(task));
    }
    wake_.notify_one();
    done.get();
  }
  // Runs handed calls until `finished` is true after one of them.
  void Loop(const bool& finished) {
    while (true) {
      std::packaged_task<void()> task;
      {
        std::unique_lock<std::mutex> hold(lock_);
        // The predicate covers both a spurious wake and a call queued before the wait began, when
        // the notification has already passed.
        wake_.wait(hold, [this] { return !calls_.empty(); });
        task = std::move(calls_.front());
        calls_.pop_front();
      }
      // Run after the lock is released, so other threads can queue calls meanwhile. Finishing the
      // task is what lets the matching Send return.
      task();
      // Read without a lock because the flag is set inside a handed call, which ran on this same
      // thread.
      if (finished) return;
    }
  }
  std::thread::id id() const { return id_; }

 private:
  // Taken at construction, so the object must be created on the thread that will later run Loop.
  const std::thread::id id_ = std::this_thread::get_id();
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> calls_;
};

// Records what the list tells it. With a GuiThread, Notify and ListFinished
// run there and the conversion thread waits; progress stays on the caller's
// thread, as posted messages would carry copies.
class RecordingReceiver : public Receiver {
 public:
  explicit RecordingReceiver(GuiThread* gui = nullptr) : gui_(gui) {}

  // One entry point serves two kinds of sender, told apart by their dynamic type: a task that is
  // starting is recorded, and a password request is executed right here, so its prompt runs on the
  // interface thread while the conversion waits.
  int Notify(int code, Sender* sender) override {
    EXPECT_EQ(code, 0);
    OnGui([&] {
      if (auto* task = dynamic_cast<ConvertTask*>(sender)) {
        // Keeps what follows the last slash, so a path ending in "/in/one.pdf" is recorded as
        // "start one.pdf" and expectations don't depend on the temporary folder.
        events.push_back(u"start " + task->GetInputPath().substr(task->GetInputPath().rfind(u'/') + 1));
        // Written on the interface thread and read by PageProgress on the conversion thread. The
        // wait in Send orders the two, so no lock is needed.
        current_task = task;
      } else if (auto* request = dynamic_cast<PasswordCallbackClass*>(sender)) {
        request->Execute();
      }
    });
    return 0;
  }
  void PageProgress(int page, int, bool) override {
    if (stop_in != nullptr && current_task != nullptr && current_task->GetInputPath() == *stop_in && page == 2) {
      IsStopRequested() = true;  // the Stop button, pressed during this page
    }
  }
  // The flags are copied out of the list passed in, because a threaded run works on its own copy
  // and the test's list never learns the results. Setting `finished` inside the handed call makes
  // Loop return after it.
  void ListFinished(ConvertPdfTaskList* list) override {
    OnGui([&] {
      ++finished_calls;
      for (const ConvertPdfTask& task : list->tasks()) done.push_back(task.IsDone());
      finished = true;
    });
  }

  std::vector<std::u16string> events;
  std::vector<bool> done;
  int finished_calls = 0;
  bool finished = false;
  // Not owned: the string must outlive the run. Null means that no page presses Stop.
  const std::u16string* stop_in = nullptr;
  ConvertTask* current_task = nullptr;

 private:
  // Without a GuiThread the call runs directly on the caller's thread. With one, the caller has to
  // be another thread, because Send would otherwise wait for itself.
  void OnGui(const std::function<void()>& call) {
    if (gui_ == nullptr) return call();
    EXPECT_NE(std::this_thread::get_id(), gui_->id());
    gui_->Send(call);
  }
  GuiThread* gui_;
};

// Gives each test its own folder, fake library and prompter. The factory, the prompter, the stop
// flag and the two book details flags are process-wide, so SetUp puts them in a known state and
// TearDown clears the hooks before the members they came from are destroyed.
class ConvertTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetConversionDocumentFactory(library_.Factory());
    SetConversionPrompter(prompter_);
    IsStopRequested() = false;
    EpubBookDetailsFlag() = 0;
    MobiBookDetailsFlag() = 0;
    ASSERT_TRUE(platform::CreateDirectories(folder_.path() + "/in") &&
                platform::CreateDirectories(folder_.path() + "/out"));
  }
  void TearDown() override {
    SetConversionDocumentFactory(nullptr);
    SetConversionPrompter(nullptr);
    IsStopRequested() = false;
    EpubBookDetailsFlag() = 1;
    MobiBookDetailsFlag() = 1;
  }
  std::u16string Path(const std::string& relative) {
    return platform::Utf8ToUtf16(folder_.path() + "/" + relative);
  }
  // Registers the fake under the same full path it returns, so the path given to a list finds this
  // book through the library's factory.
  std::u16string AddBook(const std::string& relative, FakeBook book = FakeBook()) {
    library_.Add(Path(relative), std::move(book));
    return Path(relative);
  }
  // Passes no page ranges and no unique naming, so an output that exists already leads to the
  // replace question. The settings are read here: a test must set the format first.
  ConvertPdfTaskList MakeList(const std::vector<std::u16string>& inputs, Receiver* receiver) {
    return ConvertPdfTaskList(inputs, {}, Path("out"), false, settings_, receiver);
  }
  bool Exists(const std::string& relative) { return platform::PathExists(folder_.path() + "/" + relative); }

  platform::TempFolder folder_;
  testing::FakeLibrary library_;
  std::shared_ptr<testing::ScriptedPrompter> prompter_ = std::make_shared<testing::ScriptedPrompter>();
  testing::ScriptedMessages messages_;
  ConversionSettings settings_;
};

TEST_F(ConvertTaskTest, OutputPathsAndPageRanges) {
  struct Case {
    std::vector<std::u16string> inputs;
    std::vector<std::u16string> ranges;
    int format;
    bool make_unique;
    std::vector<std::u16string> outputs;  // relative to the output folder
    std::vector<std::u16string> ranges_out;
  };
  // Occupies one output name. With unique naming the task gets "taken(1).epub"; without it the
  // name stays "taken.epub".
  ASSERT_TRUE(platform::WriteFileAtomic(folder_.path() + "/out/taken.epub", ""));
  // Only the last extension is replaced, in either case of letters: "x.y.PDF" gives "x.y.epub". A
  // name without one gets the new extension appended, and missing ranges become empty texts.
  const Case cases[] = {
      {{u"/in/a.pdf", u"/in/x.y.PDF"}, {u"1-2", u"5"}, kOutputEpub, false, {u"a.epub", u"x.y.epub"}, {u"1-2", u"5"}},
      {{u"/in/noext", u"/in/b.pdf"}, {}, kOutputMobi, false, {u"noext.mobi", u"b.mobi"}, {u"", u""}},
      {{u"/in/taken.pdf", u"/in/free.pdf"}, {}, kOutputEpub, true, {u"taken(1).epub", u"free.epub"}, {u"", u""}},
      {{u"/in/taken.pdf"}, {}, kOutputEpub, false, {u"taken.epub"}, {u""}},
  };
  for (const Case& c : cases) {
    settings_.output_format = c.format;
    // A null receiver is enough here, as the list is built but not run.
    const ConvertPdfTaskList list(c.inputs, c.ranges, Path("out"), c.make_unique, settings_, nullptr);
    ASSERT_EQ(list.tasks().size(), c.inputs.size());
    for (size_t i = 0; i < c.inputs.size(); ++i) {
      EXPECT_EQ(list.tasks()[i].GetInputPath(), c.inputs[i]);
      EXPECT_EQ(list.tasks()[i].GetOutputPath(), Path("out/") + c.outputs[i]);
      EXPECT_EQ(list.tasks()[i].page_range_text(), c.ranges_out[i]);
      EXPECT_EQ(list.tasks()[i].settings().output_format, c.format);
      EXPECT_FALSE(list.tasks()[i].IsDone());
      EXPECT_FALSE(list.tasks()[i].IsIndeterminate());
    }
  }
}

TEST_F(ConvertTaskTest, ConfirmOverwriteQuestions) {
  const std::string file = folder_.path() + "/out/old.epub";
  const std::string held = folder_.path() + "/out/held.epub";  // a folder: can never be opened for writing
  ASSERT_TRUE(platform::WriteFileAtomic(file, "old"));
  struct Case {
    std::string path;
    std::vector<int> answers;
    std::function<void()> on_second_retry;
    bool result;
    size_t questions;
  };
  // The first question asks about replacing; further ones appear while the file can't be opened.
  // For the folder, Yes, Retry, Retry, Cancel makes four questions. In the last row the third
  // answer first swaps the folder for a plain file, so the next attempt succeeds after three.
  const Case cases[] = {
      {folder_.path() + "/out/none.epub", {}, nullptr, true, 0},
      {file, {kIdYes}, nullptr, true, 1},
      {file, {kIdNo}, nullptr, false, 1},
      {held, {kIdYes, kIdRetry, kIdRetry, kIdCancel}, nullptr, false, 4},
      {held, {kIdYes, kIdRetry, kIdRetry}, [&] {
         platform::RemoveTree(held);
         platform::WriteFileAtomic(held, "closed now");
       }, true, 3},
  };
  for (const Case& c : cases) {
    testing::ScriptedMessages messages;
    // Each round ends by removing this path, so the folder has to be made again here, even for
    // rows that don't use it.
    ASSERT_TRUE(platform::CreateDirectories(held) || platform::IsRegularFile(held));
    // Index 2 is the third answer, which is the second Retry after the opening Yes; the row's
    // callback is tied to that one.
    for (size_t i = 0; i < c.answers.size(); ++i) messages.Answer(c.answers[i], i == 2 ? c.on_second_retry : nullptr);
    EXPECT_EQ(ConfirmOverwrite(platform::Utf8ToUtf16(c.path), u"Microsoft Word"), c.result) << c.path;
    const auto shown = messages.shown();
    ASSERT_EQ(shown.size(), c.questions) << c.path;
    if (!shown.empty()) {
      EXPECT_EQ(shown[0].text, platform::Utf8ToUtf16(c.path) + u" already exists.\nDo you want to replace it?");
      EXPECT_EQ(shown[0].style, 0x134u);
    }
    for (size_t i = 1; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, platform::Utf8ToUtf16(c.path) +
                                   u" cannot be overwritten because it is open in another application (is it "
                                   u"Microsoft Word?). Close this application and click Retry.");
      EXPECT_EQ(shown[i].style, 0x15u);
    }
    platform::RemoveTree(held);
  }
  EXPECT_EQ(testing::ReadBytes(file), "old");  // asking never changes the file
}

TEST_F(ConvertTaskTest, SameNameFromTwoFoldersIsAskedAfterTheRun) {
  ASSERT_TRUE(platform::CreateDirectories(folder_.path() + "/in2"));
  for (int answer : {kIdYes, kIdNo}) {
    // Removes the book of the previous round. Otherwise the first task would raise a question too
    // and use up the single scripted answer.
    platform::RemoveTree(folder_.path() + "/out/same.epub");
    testing::ScriptedMessages messages;
    messages.Answer(answer);
    RecordingReceiver receiver;
    // Both inputs map to out/same.epub, which doesn't exist when the list is built. The clash
    // appears once the first task has written its book, so just the second one asks.
    ConvertPdfTaskList list = MakeList({AddBook("in/same.pdf"), AddBook("in2/same.pdf")}, &receiver);
    list.Run();
    const bool yes = answer == kIdYes;
    // A refused task sends no start event: Yes gives two starts, No gives one and leaves the
    // second task not done.
    EXPECT_EQ(receiver.events.size(), yes ? 2u : 1u);
    EXPECT_EQ(receiver.done, (std::vector<bool>{true, yes}));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].style, 0x134u);
  }
}

// A failure waits on its task with the reason; no box holds up the files
// after it.
TEST_F(ConvertTaskTest, EachFailureIsKeptWithItsReasonAndTheListGoesOn) {
  struct Case {
    const char* name;
    int format;
    FakeBook book;
    std::u16string failure;  // "<input>" stands for the full input path
  };
  auto failing = [](FakeBook::Failure failure, const char* text = "",
                    engine::Failure reason = engine::Failure::kNone) {
    FakeBook book;
    book.failure = failure;
    book.error_text = text;
    book.reason = reason;
    return book;
  };
  FakeBook damaged;
  damaged.damaged = true;
  // An open failure and a conversion failure have different first lines, with the reason below
  // when there is one. An exception's own text stands alone and is decoded from UTF-8, so bytes C3
  // A9 become é; an empty text falls back to the general line. An unknown exception names the
  // output format.
  const Case cases[] = {
      {"damaged", kOutputEpub, damaged, u"Could not open file <input>\nThe file is damaged beyond repair."},
      {"no-pages", kOutputEpub, failing(FakeBook::Failure::kFalse, "", engine::Failure::kNoPages),
       u"Could not convert file <input>\nThere are no pages to convert."},
      {"unexplained", kOutputEpub, failing(FakeBook::Failure::kFalseAtOnce), u"Could not convert file <input>"},
      {"runtime", kOutputEpub, failing(FakeBook::Failure::kRuntimeError, "Disk full \xC3\xA9"), u"Disk full \u00e9"},
      {"silent", kOutputEpub, failing(FakeBook::Failure::kEmptyError), u"Could not convert file <input>"},
      {"unknown", kOutputMobi, failing(FakeBook::Failure::kOtherException),
       u"Error while converting to .MOBI. Please contact us."},
      {"unknown-epub", kOutputEpub, failing(FakeBook::Failure::kOtherException),
       u"Error while converting to .EPUB. Please contact us."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScriptedMessages messages;
    settings_.output_format = c.format;
    const std::u16string input = AddBook(std::string("in/") + c.name + ".pdf", c.book);
    RecordingReceiver receiver;
    ConvertPdfTaskList list = MakeList({input, AddBook("in/next.pdf")}, &receiver);
    // The following book is written in each round, so the copy from an earlier round must go or it
    // would raise a replace question. Asking the list for the path covers both formats.
    platform::RemoveTree(platform::Utf16ToUtf8(list.tasks()[1].GetOutputPath()));
    list.Run();
    std::u16string expected = c.failure;
    const size_t at = expected.find(u"<input>");
    // Seven is the length of "<input>". Failures that carry no path are compared as they stand.
    if (at != std::u16string::npos) expected.replace(at, 7, input);
    EXPECT_TRUE(messages.texts().empty());
    EXPECT_EQ(list.tasks()[0].failure(), expected);
    EXPECT_EQ(list.tasks()[1].failure(), u"");
    EXPECT_EQ(receiver.done, (std::vector<bool>{false, true}));
    EXPECT_EQ(receiver.finished_calls, 1);
  }
}

// With no tasks the receiver must still hear the end exactly once, since a caller waiting in a
// loop like GuiThread's has no other signal to leave it.
TEST_F(ConvertTaskTest, EmptyListFinishesAtOnce) {
  RecordingReceiver receiver;
  ConvertPdfTaskList list = MakeList({}, &receiver);
  list.Run();
  EXPECT_EQ(receiver.finished_calls, 1);
  EXPECT_TRUE(receiver.events.empty() && messages_.shown().empty());
}

// Four inputs on the conversion thread: the second's output is there and the
// user keeps it; Stop is pressed during the third, so the fourth never starts.
// Questions and notifications are answered on this ("user interface") thread.
TEST_F(ConvertTaskTest, ThreadedRunWithSkipAndStop) {
  GuiThread gui;
  RecordingReceiver receiver(&gui);
  const std::u16string third = AddBook("in/three.pdf");
  receiver.stop_in = &third;
  ASSERT_TRUE(platform::WriteFileAtomic(folder_.path() + "/out/two.epub", "kept"));
  std::vector<std::u16string> gui_messages;
  // Called on the conversion thread. The question is passed to the interface thread, and since
  // Send returns after the call has run, `answer` already holds No when it is returned.
  SetMessageBoxHandler([&](const std::u16string& text, unsigned) {
    EXPECT_NE(std::this_thread::get_id(), gui.id());
    int answer = kIdOk;
    gui.Send([&] {
      gui_messages.push_back(text);
      answer = kIdNo;
    });
    return answer;
  });

  ConvertPdfTaskList list =
      MakeList({AddBook("in/one.pdf"), AddBook("in/two.pdf"), third, AddBook("in/four.pdf")}, &receiver);
  ConversionThread thread;
  thread.Start(list.CopyConstruct());
  // Must come before Join: the conversion thread blocks in Send until its calls are served here,
  // so joining first would leave both threads waiting.
  gui.Loop(receiver.finished);
  thread.Join();

  EXPECT_EQ(receiver.events, (std::vector<std::u16string>{u"start one.pdf", u"start three.pdf"}));
  // Three tasks stay undone for different reasons: the second was refused, the third was stopped
  // at page 2 and the fourth was never reached.
  EXPECT_EQ(receiver.done, (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(receiver.finished_calls, 1);
  EXPECT_EQ(gui_messages, (std::vector<std::u16string>{Path("out/two.epub") +
                                                         u" already exists.\nDo you want to replace it?"}));
  EXPECT_EQ(testing::ReadBytes(folder_.path() + "/out/one.epub"), "page 1\npage 2\npage 3\n");
  EXPECT_EQ(testing::ReadBytes(folder_.path() + "/out/two.epub"), "kept");
  EXPECT_FALSE(Exists("out/three.epub"));  // stopped half-way: nothing left under the name
  EXPECT_FALSE(Exists("out/four.epub"));
  EXPECT_FALSE(list.tasks()[0].IsDone());  // the thread ran its own copy
}

TEST_F(ConvertTaskTest, NextRunStartsAfterThePreviousOneEnded) {
  RecordingReceiver first;
  RecordingReceiver second;
  ConvertPdfTaskList one = MakeList({AddBook("in/first.pdf")}, &first);
  ConvertPdfTaskList two = MakeList({AddBook("in/second.pdf")}, &second);
  {
    ConversionThread thread;
    thread.Start(one.CopyConstruct());
    thread.Start(two.CopyConstruct());  // joins the first run before it starts
    // Holds right after the second Start returns, without any waiting, which is the proof that
    // Start joined the first run. The receivers have no GuiThread, so nothing has to be served
    // meanwhile.
    EXPECT_EQ(first.finished_calls, 1);
  }  // and going away joins the second
  EXPECT_EQ(second.done, std::vector<bool>{true});
  EXPECT_TRUE(Exists("out/first.epub") && Exists("out/second.epub"));
}

TEST_F(ConvertTaskTest, ConsoleReceiverWritesTheRun) {
  FakeBook locked;
  locked.pages = 1;
  locked.password = u"pw";
  locked.notices = {{1, "3 characters outside the page box were left out"}};
  FakeBook damaged;
  damaged.damaged = true;
  prompter_->passwords = {u"pw"};
  std::ostringstream out;
  ConsoleReceiver receiver(out);
  ConvertPdfTaskList list = MakeList({AddBook("in/locked.pdf", locked), AddBook("in/bad.pdf", damaged)}, &receiver);
  list.Run();
  const std::string in = folder_.path() + "/in/";
  // Results come after both conversions, in list order. Start and result lines carry full paths,
  // while the page line has the bare file name. The damaged book has no page line because it fails
  // at opening, and each line of its failure text is indented by two spaces.
  EXPECT_EQ(out.str(), "Converting file \"" + in + "locked.pdf\"...\n"
                       "Converting page 1/1 of file locked.pdf...\n"
                       "Converting file \"" + in + "bad.pdf\"...\n"
                       "converted: " + folder_.path() + "/out/locked.epub\n"
                       "  Page 1: 3 characters outside the page box were left out\n"
                       "not converted: " + in + "bad.pdf\n"
                       "  Could not open file " + in + "bad.pdf\n"
                       "  The file is damaged beyond repair.\n");
  EXPECT_TRUE(messages_.texts().empty());
}

}  // namespace
}  // namespace app
