#pragma once
// Tokens of the number lists of time definitions: "n" or "n-m", separated by blanks.
namespace numlist {
// Reads the next well-formed token from p (advancing it); false at the end. A range with m < n
// comes back as it stands (the caller adds nothing for it).
bool NextToken(const char*& p, int& from, int& to);
}  // namespace numlist
