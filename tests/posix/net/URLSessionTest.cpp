#include <algorithm>

#include "posix/net/RunningServer.h"
#include "posix/net/SessionFixture.h"

namespace VorselKelp::testing_support {
namespace {

class URLSessionTest : public SessionFixture {
 protected:
  /// Answers with what the server saw of the request.
  static void echo(const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.method + " " + request.path + " [" + request.get_header_value("X-Note") +
                             "|" + request.get_header_value("Content-Type") + "|" +
                             request.get_header_value("Cookie") + "|" +
                             request.get_header_value("Authorization") + "] " + request.body,
                         "text/plain");
    response.set_header("Set-Cookie", "a=b");
  }
  httplib::Server server_;
};

TEST_F(URLSessionTest, SendsTheRequestAndHandsBackTheResponse) {
  server_.Get("/x/file one.bin", echo);
  server_.Post("/p", echo);
  server_.Put("/p", echo);
  const Running running(server_);

  auto get = request(running.url("/x/file%20one.bin?q=1#frag"));
  get.headers = {{"X-Note", "n"}, {"X-Empty", ""}};
  for (int i = 0; i < 2; ++i) {  // the second would bring the cookie back
    const auto result = fetch(get);
    ASSERT_FALSE(result.error) << result.error->description;
    EXPECT_EQ(result.response->statusCode, 200);
    EXPECT_EQ(result.body, "GET /x/file one.bin [n|||] ");
    EXPECT_EQ(result.response->suggestedFilename, "file one.bin");
    EXPECT_TRUE(result.response->url.starts_with(running.url("/x/file%20one.bin?q=1")));
    const platform::HTTPHeader type{"Content-Type", "text/plain"};
    EXPECT_EQ(std::ranges::count(result.response->headers, type), 1);
  }
  auto post = request(running.url("/p"));
  post.method = "POST";
  post.headers = {{"Content-Type", "application/json"}};
  post.body = "{\"a\":1}";
  EXPECT_EQ(fetch(post).body, "POST /p [|application/json||] {\"a\":1}");
  post.headers.clear();
  post.body.assign(3'000'000, 'b');
  post.responseLimit = 4'000'000;
  EXPECT_EQ(fetch(post).body, "POST /p [|||] " + post.body);
  post.body.clear();
  EXPECT_EQ(fetch(post).body, "POST /p [|||] ");
  post.method = "PUT";
  post.body = "p";
  EXPECT_EQ(fetch(post).body, "PUT /p [|||] p");
}

TEST_F(URLSessionTest, EveryStatusIsAResponseAndSomeHaveNoBody) {
  server_.Get(R"(/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    response.status = std::stoi(request.matches[1]);
    if (response.status != 204 && response.status != 304) response.set_content("body", "text/plain");
  });
  const Running running(server_);
  for (const int status : {200, 201, 204, 299, 304, 400, 401, 404, 407, 418, 500, 503, 599}) {
    const auto result = fetch(running.url("/" + std::to_string(status)));
    ASSERT_FALSE(result.error) << status << result.error->description;
    EXPECT_EQ(result.response->statusCode, status);
    EXPECT_EQ(result.body.has_value(), status != 204 && status != 304) << status;
  }
  auto unwanted = request(running.url("/200"));
  unwanted.discardBody = true;
  EXPECT_EQ(fetch(unwanted).body, std::nullopt);
  unwanted.discardBody = false;
  unwanted.method = "HEAD";
  const auto head = fetch(unwanted);
  ASSERT_FALSE(head.error);
  EXPECT_EQ(head.body, std::nullopt);
}

TEST_F(URLSessionTest, SuggestsTheNameThatTheServerGives) {
  server_.Get("/x", [](const httplib::Request& request, httplib::Response& response) {
    response.set_header("content-disposition", request.get_header_value("X-Wanted"));
  });
  server_.Get("/", [](const httplib::Request&, httplib::Response&) {});
  const Running running(server_);
  const std::pair<std::string, std::string> cases[] = {
      {"attachment; filename=plain.png", "plain.png"},
      {"attachment; size=3; FileName=\"a; b\\\"c.png\"; x=y", "a; b\"c.png"},
      {"attachment; filename=\"old.png\"; filename*=UTF-8''n%C3%A4w.png", "n\xc3\xa4w.png"},
      {"inline; filename=\"../../etc/passwd\"", "../../etc/passwd"},
      {"attachment; filename=\"\"", "x"},
      {"attachment; filename", "x"},
      {";;;=\";filename*=", "x"},
      {"attachment; filename=\"never closed\\", "never closed\\"},
  };
  for (const auto& [header, name] : cases) {
    auto what = request(running.url("/x"));
    what.headers = {{"X-Wanted", header}};
    const auto result = fetch(what);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.response->suggestedFilename, name) << header;
  }
  EXPECT_EQ(fetch(running.url("/")).response->suggestedFilename, std::nullopt);
  EXPECT_EQ(fetch(running.url("")).response->suggestedFilename, std::nullopt);
}

TEST_F(URLSessionTest, FollowsRedirectsAsBrowsersDoAndNoMoreThanFive) {
  server_.Get("/end", echo);
  server_.Post("/end", echo);
  const auto redirect = [](const httplib::Request& request, httplib::Response& response) {
    response.set_redirect("/end", std::stoi(request.matches[1]));
    response.set_content("the redirect's own body", "text/plain");
  };
  server_.Get(R"(/to/(\d+))", redirect);
  server_.Post(R"(/to/(\d+))", redirect);
  server_.Get(R"(/steps/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    const int left = std::stoi(request.matches[1]);
    response.set_redirect(left > 1 ? "/steps/" + std::to_string(left - 1) : "/end");
  });
  server_.Get("/circle", [](const auto&, httplib::Response& response) { response.set_redirect("/circle"); });
  server_.Get("/away", [](const httplib::Request& request, httplib::Response& response) {
    response.set_redirect(request.get_header_value("X-Wanted"));
  });
  server_.Get("/nowhere", [](const auto&, httplib::Response& response) { response.status = 302; });
  const Running running(server_);

  for (const int status : {301, 302, 303, 307, 308}) {
    const auto result = fetch(running.url("/to/" + std::to_string(status)));
    ASSERT_FALSE(result.error) << status;
    EXPECT_EQ(result.body, "GET /end [|||] ");
    EXPECT_EQ(result.response->url, running.url("/end"));
    auto post = request(running.url("/to/" + std::to_string(status)));
    post.method = "POST";
    post.body = "b";
    EXPECT_EQ(fetch(post).body, status < 307 ? "GET /end [|||] " : "POST /end [|||] b") << status;
  }
  EXPECT_EQ(fetch(running.url("/steps/5")).body, "GET /end [|||] ");
  EXPECT_TRUE(fetch(running.url("/steps/6")).error);
  EXPECT_TRUE(fetch(running.url("/circle")).error);
  EXPECT_EQ(fetch(running.url("/nowhere")).response->statusCode, 302);
  for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1:1/x",
                             "javascript:1", "http://user:pass@127.0.0.1/", "http://[broken"}) {
    auto away = request(running.url("/away"));
    away.headers = {{"X-Wanted", target}};
    const auto result = fetch(away);
    EXPECT_TRUE(result.error) << target;
    EXPECT_FALSE(result.response || result.body);
  }
  posix::URLSessionOptions staying;
  staying.followRedirects = false;
  session_ = posix::makeURLSession(staying);
  const auto stayed = fetch(running.url("/to/302"));
  EXPECT_EQ(stayed.response->statusCode, 302);
  EXPECT_EQ(stayed.response->url, running.url("/to/302"));
}

TEST_F(URLSessionTest, RefusesWhatIsNoDecentRequest) {
  const Running running(server_);
  for (const auto& url :
       {std::string(), std::string("/relative"), std::string("file:///etc/passwd"),
        std::string("ftp://127.0.0.1/"), std::string("http:"), std::string("http://"),
        "http:///" + running.url("/").substr(7), running.url("/a b"), running.url("/a\r\nX: y"),
        running.url(std::string("/a\0b", 4)), std::string("http://u:p@127.0.0.1/")}) {
    EXPECT_TRUE(fetch(url).error) << url;
  }
  for (const platform::HTTPHeader& header : {platform::HTTPHeader{"X-A", "b\r\nX-B: c"},
                                             {"X-A\nX-B", "c"},
                                             {"", "c"},
                                             {"X A", "c"},
                                             {"X-A", "\n"}}) {
    auto what = request(running.url("/"));
    what.headers = {header};
    EXPECT_TRUE(fetch(what).error);
  }
  auto what = request(running.url("/"));
  what.method = "GET / HTTP/1.1\r\nX: y\r\n\r\nGET";
  EXPECT_TRUE(fetch(what).error);
}

TEST_F(URLSessionTest, BoundsTheBodyOnTheWireAndUnpacked) {
  server_.Get(R"(/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(std::string(std::stoul(request.matches[1]), 'x'), "text/plain");
  });
  const Running running(server_);
  auto exact = request(running.url("/70000"));
  exact.responseLimit = 70'000;
  exact.headers = {{"Accept-Encoding", "identity"}};
  EXPECT_EQ(fetch(exact).body->size(), 70'000u);
  exact.responseLimit = 69'999;
  const auto refused = fetch(exact);
  ASSERT_TRUE(refused.error);
  EXPECT_FALSE(refused.response || refused.body);
  // Compressed it is a few hundred bytes.
  auto bomb = request(running.url("/10000000"));
  bomb.responseLimit = 20'000'000;
  const auto unpacked = fetch(bomb);
  ASSERT_FALSE(unpacked.error);
  EXPECT_EQ(unpacked.body->size(), 10'000'000u);
  const platform::HTTPHeader packed{"Content-Encoding", "gzip"}, smaller{"Content-Encoding", "br"};
  EXPECT_TRUE(std::ranges::count(unpacked.response->headers, packed) +
              std::ranges::count(unpacked.response->headers, smaller));
  bomb.responseLimit = 1'000'000;
  EXPECT_TRUE(fetch(bomb).error);
}

}  // namespace
}  // namespace VorselKelp::testing_support
