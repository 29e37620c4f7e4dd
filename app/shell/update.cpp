#include "update.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

#include "platform/version.h"

namespace vexo {
namespace {

constexpr int kOldest = 2000000;  // a published number below 2.0.0.0 says nothing
constexpr size_t kReplyBytes = 31;

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* reply = static_cast<std::string*>(user);
  const size_t n = size * count;
  reply->append(data, std::min(n, kReplyBytes - std::min(kReplyBytes, reply->size())));
  // Enough read: the transfer stops here (reported as a write error, which is no error here).
  return reply->size() >= kReplyBytes ? 0 : n;
}

}  // namespace

int ParseVersion(std::string_view text) {
  // A reply is outside input: the number is kept in 64 bits and refused when it outgrows an int.
  int64_t total = 0, component = 0;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') break;
    if (c >= '0' && c <= '9') component = component * 10 + (c - '0');
    else if (c == '.' || c == ',') {
      total = total * 100 + component;
      component = 0;
    }
    if (component > INT32_MAX || total > INT32_MAX) return -1;
  }
  const int64_t result = total * 100 + component;
  return result > INT32_MAX ? -1 : static_cast<int>(result);
}

int ProductVersionNumber() { return ParseVersion(plat::kVersionText); }

std::string UncachedAddress(const std::string& address, uint64_t tick) {
  return address + (address.find('?') == std::string::npos ? '?' : '&') + "v=" + std::to_string(tick);
}

int FetchLatestVersion(const std::string& address, uint64_t tick, long timeoutMs) {
  const auto colon = address.find("://");
  const std::string scheme = colon == std::string::npos ? std::string() : address.substr(0, colon);
  if (strcasecmp(scheme.c_str(), "http") != 0 && strcasecmp(scheme.c_str(), "https") != 0) return -3;
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return -2;
  const std::string url = UncachedAddress(address, tick);
  std::string reply;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: text/*");
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  headers = curl_slist_append(headers, "Pragma: no-cache");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vexo");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Certificates and host names are checked (libcurl's defaults, set here so no one loses them).
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 3 * timeoutMs);  // connect, send and receive
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && reply.size() >= kReplyBytes)) {
    if (status == 0) return -2;
  }
  if (status == 301 || status == 302 || status == 303 || status == 401) return -3;
  // Only a page that is there is a version; an error page with digits is not.
  if (status != 200) return -1;
  const int n = ParseVersion(reply);
  return n >= kOldest ? n : -1;
}

}  // namespace vexo
