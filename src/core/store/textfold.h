#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelu::store
{

// Letter case is folded the same way for every text condition, text ordering and index key of
// the store, so an index probe and a condition never disagree. ASCII and Thai (which has no
// case) are folded byte by byte; anything else goes through QString::toCaseFolded().
void foldUtf8(std::string_view utf8, std::string &out);
std::string foldText(const QString &text);

// Texts folded as the store folds them (foldText), kept one after the other in one buffer with
// their index keys (hashFolded): a page of thousands of keys folds and hashes each key once,
// without a text of its own per key.
class FoldedTexts
{
public:
    void reserve(std::size_t count, std::size_t bytes);
    // Folds `text` after the others; it is found at position size() - 1.
    void add(const QString &text);
    // Forgets the text added last.
    void dropLast();
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_bytes).substr(begin, m_ends[i] - begin);
    }
    std::uint64_t hash(std::size_t i) const { return m_hashes[i]; }
    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }

private:
    std::string m_bytes;
    std::vector<std::size_t> m_ends;
    std::vector<std::uint64_t> m_hashes;
};

// True when the text holds only characters that have no letter case and that no other character
// folds into (ASCII other than letters, Thai): such a text is found in a record's bytes exactly
// where it is found in their folded form, so the record need not be folded.
bool isCaseless(std::string_view utf8);

// The key of a text in a hash index: a 64-bit hash of its folded UTF-8 bytes.
std::uint64_t hashFolded(std::string_view folded);

} // namespace zelu::store
