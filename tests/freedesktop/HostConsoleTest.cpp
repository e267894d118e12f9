#include "VorselKelpFreedesktop/HostConsole.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "VorselKelpPosix/Hex.h"
#include "posix/support/TemporaryFolder.h"
#include "runtime/SecretsCut.h"

namespace VorselKelp::freedesktop {
namespace {

using posix::hexOf;
using testing::HasSubstr;
using testing::Not;

const std::string endpoint = "https://push.example/up4Tz9?up=1";
const std::string authentication = "dGhpcyBpcyBhIHNlY3JldA";
const std::string key =
    "BCVxsr7N_eNgVRqvHtD0zTZsEc6-VV-JvLexhqUzORcxaOzi6-AYWXvTBHm4bjyPjs7Vd8pZGH6SRpkNtoIAiw4";
const std::string subscription = R"({"endpoint":")" + endpoint +
                                 R"(","expirationTime":null,"keys":{"auth":")" + authentication +
                                 R"(","p256dh":")" + key + R"("}})";

TEST(SecretsCut, LeavesWhatIsReadAndNoMoreThanTheBeginningOfAToken) {
  const std::pair<std::string, std::string> lines[] = {
      {"", ""},
      {"The image http://cdn.example/pictures/storm.png?w=300 is too large",
       "The image http://cdn.example/pictures/storm.png?w=300 is too large"},
      {hexOf(subscription), "7b22656e\u2026"},
      {"sendPushData {\"token\":\"" + hexOf(subscription) + "\",\"status\":true}",
       "sendPushData {\"token\":\"7b22656e\u2026\",\"status\":true}"},
      {subscription,
       "{\"endpoint\":\"https://push.example\u2026\",\"expirationTime\":null,\"keys\":{\"auth\":"
       "\"\u2026\",\"p256dh\":\"\u2026\"}}"},
      {"key is " + key + ".", "key is BCVxsr7N\u2026."},
      {"twenty characters 01234567890123456789", "twenty characters 01234567890123456789"},
      {"bytes \xff\xfe" + authentication + "\xff",
       "bytes \xff\xfe"
       "dGhpcyBp\u2026\xff"},
      {"author: Mary, authority=7", "author: Mary, authority=7"},
      {std::string("a\0b", 3), "a b"}};
  for (const auto& [line, shown] : lines) EXPECT_EQ(secretsCut(line), shown);
}

TEST(SecretsCut, FindsASubscriptionInWhateverDressItComes) {
  std::string escaped;
  std::string solidus;
  std::string percent;
  std::string spaced;
  for (const char c : subscription) {
    escaped += c == '"' ? "\\\"" : std::string(1, c);
    solidus += c == '/' ? "\\/" : std::string(1, c);
    percent +=
        std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "%" + hexOf(std::string(1, c));
    spaced += c == ':' && spaced.ends_with('"') ? " : " : std::string(1, c);
  }
  for (const auto& text :
       {subscription, escaped, solidus, percent, spaced,
        "endpoint=" + endpoint + "&auth=" + authentication + "&p256dh=" + key,
        std::string(R"({"endpoint":"https://user:up4Tz9@push.example/a,up4Tz9"})"),
        std::string(R"({"endpoint":"https://push.example?up4Tz9"})"),
        "Endpoint: " + endpoint + " AUTH: " + authentication, "{'auth': '" + authentication}) {
    const auto shown = secretsCut("before " + text + " after");
    for (const auto& secret : {std::string("up4Tz9"), authentication.substr(8, 6), key.substr(8, 12)})
      EXPECT_THAT(shown, Not(HasSubstr(secret)));
    EXPECT_TRUE(shown.starts_with("before ")) << shown;
  }
}

TEST(SecretsCut, LivesThroughLongLines) {
  for (const auto* piece : {"a", "\\", "\"auth\":", "auth=\\x", "endpoint=https://", "\xff"}) {
    std::string text;
    while (text.size() < 1 << 20) text += piece;
    EXPECT_EQ(secretsCut(text).find("can't be shown"), std::string::npos) << piece;
  }
}

TEST(HostConsole, AFileIsItsOwnersAlone) {
  const testing_support::TemporaryFolder folder;
  const std::string path = folder / "log";
  std::ofstream(path) << "before\n";
  ::chmod(path.c_str(), 0644);
  const auto console = makeFileConsole(path);
  ASSERT_TRUE(console) << console.error().description;
  (*console)->print("token " + hexOf(subscription));
  (*console)->print("two\nlines");
  std::ifstream file(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator(file), {}), "before\ntoken 7b22656e\u2026\ntwo\nlines\n");
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));

  std::filesystem::create_symlink(path, folder / "link");
  ::mkfifo((folder / "pipe").c_str(), 0600);
  for (const auto& other :
       {folder / "link", folder / "pipe", folder.path(), folder / "no/log", std::string("log")})
    EXPECT_FALSE(makeFileConsole(other)) << other;
}

TEST(HostConsole, DebugMessagesAreShownToWhoeverAsksForThem) {
  const auto console = makeDebugConsole();
  const auto printed = [&](const char* domains) {
    ::setenv("G_MESSAGES_DEBUG", domains, 1);
    testing::internal::CaptureStdout();
    console->print("token \xff " + hexOf(subscription));
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_EQ(printed("Other"), "");
  const auto shown = printed("VorselKelp");  // in the locale's characters
  EXPECT_THAT(shown, HasSubstr("VorselKelp-DEBUG"));
  EXPECT_THAT(shown, HasSubstr(" 7b22656e"));
  EXPECT_THAT(shown, Not(HasSubstr("7b22656e6")));
  ::unsetenv("G_MESSAGES_DEBUG");
}

}  // namespace
}  // namespace VorselKelp::freedesktop
