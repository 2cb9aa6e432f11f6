/*
 * Folds the letter case of UTF-8 text for store conditions and index keys, and hashes the folded
 * bytes. foldUtf8 writes its output size for size while the text stays ASCII or Thai, taking eight
 * ASCII bytes per step. At the first other byte it discards what it wrote and folds the whole text
 * through QString. isCaseless sorts bytes into the same classes. FoldedTexts appends each folded
 * text to one shared buffer and records its end offset and hash, so entry i spans from end i-1 to
 * end i.
 */
#include "textfold.h"

#include <cstring>

namespace zelu::store
{

namespace
{
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;

// Lower-cases the ASCII letters of 8 ASCII bytes at once.
std::uint64_t lowerAscii8(std::uint64_t w)
{
    // Every byte is below 0x80 here, so adding at most 0x3F never carries into the next byte: 'A'
    // (0x41) + 0x3F = 0x80 sets the high bit, while '@' (0x40) + 0x3F = 0x7F does not.
    const std::uint64_t aboveA = w + kOnes * (0x80 - 'A');     // high bit set where byte >= 'A'
    // 0x80 - 'Z' - 1 is 0x25: 'Z' (0x5A) gives 0x7F and '[' (0x5B) gives 0x80, so masking with
    // ~aboveZ keeps only 'A'..'Z'.
    const std::uint64_t aboveZ = w + kOnes * (0x80 - 'Z' - 1); // high bit set where byte > 'Z'
    const std::uint64_t upper = (aboveA & ~aboveZ) & kHigh;
    return w | (upper >> 2); // 0x80 >> 2 == 0x20, the case bit
}

bool isThai(const unsigned char *p, std::size_t left)
{
    // The length check keeps all three bytes inside the text, and the third byte must be a
    // continuation byte.
    return left >= 3 && p[0] == 0xE0 && p[1] >= 0xB8 && p[1] <= 0xBB && (p[2] & 0xC0) == 0x80;
}
} // namespace

void foldUtf8(std::string_view utf8, std::string &out)
{
    const std::size_t n = utf8.size();
    // ASCII and Thai fold to the same number of bytes, so the output is written by index at the
    // input's offsets.
    out.resize(n);
    const auto *in = reinterpret_cast<const unsigned char *>(utf8.data());
    char *o = out.data();
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, in + i, 8);
            // The word is all ASCII only when no byte has its high bit set; otherwise the bytes
            // are taken one at a time below.
            if ((w & kHigh) == 0) {
                w = lowerAscii8(w);
                std::memcpy(o + i, &w, 8);
                i += 8;
                continue;
            }
        }
        const unsigned char c = in[i];
        if (c < 0x80) {
            o[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            ++i;
        } else if (isThai(in + i, n - i)) {
            // U+0E00..U+0EFF, Thai and Lao: no letter case.
            o[i] = static_cast<char>(c);
            o[i + 1] = static_cast<char>(in[i + 1]);
            o[i + 2] = static_cast<char>(in[i + 2]);
            i += 3;
        } else {
            // The whole text is folded again from its start and replaces the partial output,
            // because a case fold can change the byte length.
            const QByteArray folded =
                QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded().toUtf8();
            out.assign(folded.constData(), static_cast<std::size_t>(folded.size()));
            return;
        }
    }
}

bool isCaseless(std::string_view utf8)
{
    const auto *in = reinterpret_cast<const unsigned char *>(utf8.data());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = in[i];
        if (c < 0x80) {
            // OR-ing 0x20 maps 'A'..'Z' onto 'a'..'z', so one range test catches letters of either
            // case and nothing else.
            if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
                return false;
            ++i;
        } else if (isThai(in + i, n - i)) {
            i += 3;
        } else {
            // Any other non-ASCII byte may belong to a cased character.
            return false;
        }
    }
    // An empty text counts as caseless.
    return true;
}

std::string foldText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    foldUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), out);
    return out;
}

void FoldedTexts::reserve(std::size_t count, std::size_t bytes)
{
    m_ends.reserve(count);
    m_hashes.reserve(count);
    m_bytes.reserve(bytes);
}

void FoldedTexts::add(const QString &text)
{
    // ASCII, the common case of keys and codes, folds character by character; anything else as
    // foldText folds it.
    const qsizetype n = text.size();
    const QChar *chars = text.constData();
    qsizetype i = 0;
    while (i < n && chars[i].unicode() < 0x80)
        ++i;
    // All code units are below 0x80, so each QChar is one ASCII byte and is lowered in place
    // without converting to UTF-8.
    if (i == n) {
        const std::size_t begin = m_bytes.size();
        m_bytes.resize(begin + std::size_t(n));
        char *out = m_bytes.data() + begin;
        for (qsizetype j = 0; j < n; ++j) {
            const char c = char(chars[j].unicode());
            out[j] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
        }
    } else {
        m_bytes += foldText(text);
    }
    m_ends.push_back(m_bytes.size());
    // The hash is taken from the slice just stored, so it matches what operator[] returns for this
    // entry.
    m_hashes.push_back(hashFolded((*this)[m_ends.size() - 1]));
}

void FoldedTexts::dropLast()
{
    m_ends.pop_back();
    m_hashes.pop_back();
    // Cuts the buffer back to the end of the previous text, or to empty when none remains.
    m_bytes.resize(m_ends.empty() ? 0 : m_ends.back());
}

std::uint64_t hashFolded(std::string_view folded)
{
    // FNV-1a, then a final avalanche so that short keys spread over the whole 64 bits.
    std::uint64_t h = 14695981039346656037ull;
    for (const char ch : folded) {
        h ^= static_cast<unsigned char>(ch);
        h *= 1099511628211ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

} // namespace zelu::store
