#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace zelu::store
{

// Letter case is folded the same way for every text condition, text ordering and index key of
// the store, so an index probe and a condition never disagree. ASCII and Thai (which has no
// case) are folded byte by byte; anything else goes through QString::toCaseFolded().
void foldUtf8(std::string_view utf8, std::string &out);
std::string foldText(const QString &text);

// True when the text holds only characters that have no letter case and that no other character
// folds into (ASCII other than letters, Thai): such a text is found in a record's bytes exactly
// where it is found in their folded form, so the record need not be folded.
bool isCaseless(std::string_view utf8);

// The key of a text in a hash index: a 64-bit hash of its folded UTF-8 bytes.
std::uint64_t hashFolded(std::string_view folded);

} // namespace zelu::store
