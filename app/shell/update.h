#pragma once
// The update check: one HTTP GET for the newest published version number, compared with this
// program's own.
#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// Each "." or ","-separated component as two decimal digits: 7.25.11.3 gives 7251103. Stops at
// the end of the first line; a number too large for an int gives -1.
int ParseVersion(std::string_view text);

// This program's version number.
int ProductVersionNumber();

// The published version number (at least 2000000); -1 when the reply holds none, -2 on a
// network or certificate error, -3 for an address that is not http or https, a redirection or
// a request for a login. `tick` makes the query unique so no cache answers it.
int FetchLatestVersion(const std::string& address, uint64_t tick, long timeoutMs = 8000);
// The address with "?v=<tick>" (or "&v=<tick>" when it has a query already).
std::string UncachedAddress(const std::string& address, uint64_t tick);

}  // namespace vexo
