#include "VorselKelpWebPush/Vapid.h"

#include <gmock/gmock.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include "crypto/CurveKey.h"
#include "webpush/Vectors.h"

namespace VorselKelp::webpush {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

const std::string privateText = "yfWPiYE-n46HLnH0KqZOF1fJJU3MYrct3AELtAQ-oRw";
const std::string publicText =
    "BP4z9KsN6nGRTbVYI_c7VJSPQTBtkgcy27mlmlMoZIIgDll6e3vCYLocInmYWAmS6TlzAC8wEqKK6PBru3jl7A8";
const std::string otherText =
    "BCVxsr7N_eNgVRqvHtD0zTZsEc6-VV-JvLexhqUzORcxaOzi6-AYWXvTBHm4bjyPjs7Vd8pZGH6SRpkNtoIAiw4";

std::string block(const std::string& name, const std::string& lines) {
  return "-----BEGIN " + name + "-----\n" + lines + "\n-----END " + name + "-----\n";
}

const std::string sec1 = block("EC PRIVATE KEY",
                               "MHcCAQEEIMn1j4mBPp+Ohy5x9CqmThdXySVNzGK3LdwBC7QEPqEcoAoGCCqGSM49\n"
                               "AwEHoUQDQgAE/jP0qw3qcZFNtVgj9ztUlI9BMG2SBzLbuaWaUyhkgiAOWXp7e8Jg\n"
                               "uhwieZhYCZLpOXMALzASooro8Gu7eOXsDw==");

std::chrono::sys_seconds inTime(std::chrono::seconds time) {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + time;
}

TEST(VapidKeysTest, AreReadInEveryForm) {
  const auto parameters = block("EC PARAMETERS", "BggqhkjOPQMBBw==");
  const auto shortSec1 =
      block("EC PRIVATE KEY", "MDECAQEEIMn1j4mBPp+Ohy5x9CqmThdXySVNzGK3LdwBC7QEPqEcoAoGCCqGSM49\nAwEH");
  const auto shortPkcs8 = block("PRIVATE KEY",
                                "MEECAQAwEwYHKoZIzj0CAQYIKoZIzj0DAQcEJzAlAgEBBCDJ9Y+JgT6fjocucfQq\n"
                                "pk4XV8klTcxity3cAQu0BD6hHA==");
  const auto pem = vapidPem({*fromBase64Url(privateText), *fromBase64Url(publicText)});
  ASSERT_TRUE(pem.ok()) << whyNot(pem);
  EXPECT_THAT(*pem, HasSubstr("-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMG")) << "with its public key";
  for (const auto& text :
       {sec1, parameters + sec1, shortSec1, shortPkcs8, *pem, pem->substr(0, pem->size() - 1), privateText,
        privateText + "\n", publicText + " " + privateText, privateText + "\r\n" + publicText + "\n",
        publicText + "\n" + *pem, sec1 + publicText}) {
    const auto keys = readVapidKeys(text);
    ASSERT_TRUE(keys.ok()) << text << whyNot(keys);
    EXPECT_EQ(toBase64Url(keys->privateKey), privateText) << text;
    EXPECT_EQ(toBase64Url(keys->publicKey), publicText) << text;
  }
  const auto made = makeVapidKeys();
  ASSERT_TRUE(made.ok()) << whyNot(made);
  const auto again = readVapidKeys(*vapidPem(*made));
  ASSERT_TRUE(again.ok()) << whyNot(again);
  EXPECT_EQ(again->privateKey + again->publicKey, made->privateKey + made->publicKey);
}

TEST(VapidKeysTest, SayWhatIsWrongWithAText) {
  const auto forged = block("EC PRIVATE KEY",
                            "MHcCAQEEIMn1j4mBPp+Ohy5x9CqmThdXySVNzGK3LdwBC7QEPqEcoAoGCCqGSM49\n"
                            "AwEHoUQDQgAEJXGyvs3942BVGq8e0PTNNmwRzr5VX4m8t7GGpTM5FzFo7OLr4BhZ\n"
                            "e9MEebhuPI+OztV3ylkYfpJGmQ22ggCLDg==");
  const auto p384 = block("EC PRIVATE KEY",
                          "MIGkAgEBBDDg9MNMlxRH38rvfr9v2y9bqssDeDymuvmWbAxkSUCSzFa8AJvYqKic\n"
                          "dsBDDbIAOnWgBwYFK4EEACKhZANiAATa8fJ9vv/unR+X9J07VsAo8NUU46WlZ3jB\n"
                          "4oDSZXLBxi5WiU2S//QtkRneCgiwcqFsJgtYFX5lDy45XbRliEP6Rvrv9PqtJu5Y\n"
                          "KGVDgOvEd+rhbuQGBLP4NpnjSZEfIvc=");
  const auto locked = block("ENCRYPTED PRIVATE KEY",
                            "MIGrMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAjrkioslQGaeQICCAAw\n"
                            "DAYIKoZIhvcNAgkFADAdBglghkgBZQMEAQIEEHhzhlpJRMDQwn2riOB0SpYEUKyC\n"
                            "d51KvaXAYDQ+aa6m77UvQI5U/fn28G8KVB/6gIRSi4peAnpkkwRKcmtlA7XN2qAu\n"
                            "O8GAHwinB81OPcWPzRazrA3xcJtRKqd4d8ol0l46");
  const auto edwards =
      block("PRIVATE KEY", "MC4CAQAwBQYDK2VwBCIEIOA3E7319mgKR/5UqhNdnSXv6MqtxOzImbQZDUkTBkly");
  struct Case {
    std::string text, words;
  };
  const std::vector<Case> cases{
      {"", "no private key: PEM"},
      {publicText, "no private key: PEM"},
      {privateText.substr(1), "no sender's key"},
      {privateText + " " + privateText, "no sender's key"},
      {sec1 + privateText, "no sender's key"},
      {privateText + " " + otherText, "does not belong"},
      {sec1 + otherText, "does not belong"},
      {privateText.substr(0, 42) + "=", "is no base64url"},
      {std::string(43, 'A'), "no private key on P-256"},
      {std::string(42, '_') + "8", "no private key on P-256"},
      {forged, "no private key on P-256"},
      {p384, "not on P-256"},
      {edwards, "not on P-256"},
      {locked, "no private key that can be read"},
      {block("PRIVATE KEY", "AAAA"), "no private key that can be read"},
      {std::string(9000, ' '), "too long"},
  };
  for (const auto& [text, words] : cases) {
    const auto why = whyNot(readVapidKeys(text));
    EXPECT_THAT(why, HasSubstr(words)) << text;
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
}

/// What stands behind `name` in the header's value, up to a comma.
std::string parameter(const std::string& value, const std::string& name) {
  const auto begin = value.find(name) + name.size();
  return value.substr(begin, value.find(',', begin) - begin);
}

/// By OpenSSL's own way, which wants DER.
bool isSignedBy(const std::string& publicKey, const std::string& text, const std::string& raw) {
  const Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (EVP_PKEY_set1_encoded_public_key(key.get(), bytesOf(publicKey), publicKey.size()) != 1) return false;
  ECDSA_SIG* signature = ECDSA_SIG_new();
  ECDSA_SIG_set0(signature, BN_bin2bn(bytesOf(raw), 32, nullptr), BN_bin2bn(bytesOf(raw) + 32, 32, nullptr));
  unsigned char* der = nullptr;
  const int size = i2d_ECDSA_SIG(signature, &der);
  const Digest context(EVP_MD_CTX_new());
  EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get());
  const int verified =
      EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(size), bytesOf(text), text.size());
  OPENSSL_free(der);
  ECDSA_SIG_free(signature);
  return verified == 1;
}

TEST(VapidAuthorizationTest, IsATokenThatThePublicKeyVerifies) {
  const auto keys = readVapidKeys(privateText);
  const auto expiration = inTime(24h);
  const auto expected = R"({"aud":"https://push.example:8443","exp":)" +
                        std::to_string(expiration.time_since_epoch().count()) +
                        R"(,"sub":"mailto:a@b.example"})";
  // Often enough for numbers that begin with zeros, which DER leaves out.
  for (int i = 0; i < 300; ++i) {
    const auto value =
        vapidAuthorization(*keys, "https://Push.example:8443/a/b", "mailto:a@b.example", expiration);
    ASSERT_TRUE(value.ok()) << whyNot(value);
    ASSERT_TRUE(value->starts_with("vapid t="));
    const auto token = parameter(*value, "t=");
    const auto first = token.find('.'), second = token.rfind('.');
    const auto signature = fromBase64Url(token.substr(second + 1));
    ASSERT_EQ(signature->size(), 64U);
    EXPECT_EQ(*fromBase64Url(token.substr(0, first)), R"({"typ":"JWT","alg":"ES256"})");
    EXPECT_EQ(*fromBase64Url(token.substr(first + 1, second - first - 1)), expected);
    EXPECT_EQ(parameter(*value, "k="), publicText);
    ASSERT_TRUE(isSignedBy(*fromBase64Url(publicText), token.substr(0, second), *signature));
    ASSERT_FALSE(isSignedBy(*fromBase64Url(otherText), token.substr(0, second), *signature));
  }
}

TEST(VapidAuthorizationTest, IsRefusedForWhatServicesRefuse) {
  const auto keys = readVapidKeys(privateText);
  const auto why = [&](const char* subject, std::chrono::seconds time,
                       const char* endpoint = "https://p.example") {
    return whyNot(vapidAuthorization(*keys, endpoint, subject, inTime(time)));
  };
  EXPECT_EQ(why("https://a.example", 12h), "nothing is wrong");
  EXPECT_THAT(why("https://a.example", 24h + 2s), HasSubstr("more than 24 hours"));
  EXPECT_THAT(why("https://a.example", -1s), HasSubstr("expired already"));
  for (const char* subject :
       {"", "a@b.example", "mailto:", "https://", "http://a.example", "mailto:a b", "mailto:\xff"})
    EXPECT_THAT(why(subject, 1h), HasSubstr("neither a mailto: nor an https:")) << subject;
  EXPECT_THAT(why("mailto:a@b.example", 1h, "push.example"), HasSubstr("neither an https nor an http"));
  EXPECT_THAT(whyNot(vapidAuthorization({}, "https://p.example", "mailto:a@b.example", inTime(1h))),
              HasSubstr("32 bytes"));
}

}  // namespace
}  // namespace VorselKelp::webpush
