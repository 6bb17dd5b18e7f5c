/*
 * Exercises the dispatch layer without real automation servers: a registry that turns class names
 * into objects through resolver functions, a driver that wraps one object and reads typed results
 * from it, and a recording server that plays scripted objects and logs what is asked of them. The
 * recording server supplies the other two, either by handing out objects directly or by installing
 * itself so that creation by name reaches it.
 */
#include <gtest/gtest.h>

#include "dispatch/class_registry.h"
#include "dispatch/dispatch.h"
#include "dispatch/recording_server.h"

namespace dispatch {
namespace {

TEST(ClassRegistryTest, LatestResolverFirstAndUnknownNamesFail) {
  ClassRegistry registry;
  auto first = std::make_shared<RecordingServer>();
  auto a = first->Object("a");
  auto b = first->Object("b");
  registry.Add([a](const std::u16string& name) { return name == u"X.Application" ? a : nullptr; });
  // The machine's own servers answer only what nothing added later knows.
  auto machine = first->Object("machine");
  // The flag puts this resolver behind those added without it: it answers every name and was added
  // second, yet the first resolver still wins for X.Application.
  registry.Add([machine](const std::u16string&) { return machine; }, true);
  const int later = registry.Add([b](const std::u16string& name) { return name == u"X.Application" ? b : nullptr; });
  EXPECT_EQ(registry.Create(u"X.Application"), b);
  registry.Remove(later);
  EXPECT_EQ(registry.Create(u"X.Application"), a);
  EXPECT_EQ(registry.Create(u"Y.Application"), machine);

  ClassRegistry empty;
  try {
    empty.Create(u"Y.Application");
    FAIL() << "an unknown name was created";
  } catch (const OleException& failure) {
    EXPECT_EQ(failure.code(), kClassNotRegistered);
  }
}

TEST(DispatchDriverTest, EmptyDriverAnswersNothingAndTypedReadsCheckTheType) {
  DispatchDriver empty;
  EXPECT_EQ(empty.InvokeHelper(1, InvokeKind::kMethod).type, VarType::kEmpty);
  EXPECT_FALSE(empty.GetObject(2).IsHeld());
  EXPECT_EQ(empty.GetInt(3), 0);

  RecordingServer server;
  server.Return("o", 1, InvokeKind::kPropertyGet, Variant::Bstr(u"text"));
  server.ReturnObject("o", 2, InvokeKind::kPropertyGet, "child");
  DispatchDriver driver(server.Object("o"));
  EXPECT_EQ(driver.GetString(1), u"text");
  // The stored text is not converted: asking for another type throws, whereas the empty driver
  // above gave 0.
  EXPECT_THROW(driver.GetInt(1), OleException);
  EXPECT_THROW(driver.GetObject(1), OleException);
  {
    DispatchDriver child = driver.GetObject(2);
    EXPECT_TRUE(server.IsAlive("child"));
  }
  EXPECT_FALSE(server.IsAlive("child")) << "a released object must end with its last holder";
}

TEST(RecordingServerTest, RecordsCallsCreationAttemptsAndInjectedFailures) {
  RecordingServer server;
  server.Install();
  // Only the versioned name is served, so the first creation below fails, and it must still be
  // listed among the attempts.
  server.Serve(u"Word.Application.3", "application");
  server.Fail("application", 0x17, InvokeKind::kPropertyPut, kExceptionOccurred, u"Word refused");
  server.Fail("application", 0x18, InvokeKind::kMethod, kMemberNotFound);

  DispatchDriver driver;
  OleException error;
  EXPECT_FALSE(driver.CreateDispatch(u"Word.Application", &error));
  EXPECT_EQ(error.code(), kClassNotRegistered);
  ASSERT_TRUE(driver.CreateDispatch(u"Word.Application.3", &error));
  try {
    driver.Put(0x17, Variant::Bool(false));
    FAIL();
  } catch (const DispatchException& failure) {
    EXPECT_EQ(ErrorMessage(failure), u"Word refused");
  }
  EXPECT_THROW(driver.InvokeHelper(0x18, InvokeKind::kMethod, {Variant::I2(1).ByRef(), Variant::Missing()}),
               OleException);

  EXPECT_EQ(server.creationAttempts(), (std::vector<std::u16string>{u"Word.Application", u"Word.Application.3"}));
  // Both calls failed, yet both are logged with their arguments. A missing argument travels as
  // VT_ERROR 0x80020004.
  ASSERT_EQ(server.calls().size(), 2u);
  EXPECT_EQ(server.calls()[0].Describe(), "application 0x17 put(VT_BOOL false)");
  EXPECT_EQ(server.calls()[1].Describe(), "application 0x18 method(byref VT_I2 1, VT_ERROR 0x80020004)");
}

}  // namespace
}  // namespace dispatch
