#include "textfold.h"

namespace zelu::store
{

void foldUtf8(std::string_view utf8, std::string &out)
{
    out.resize(utf8.size());
    const auto *in = reinterpret_cast<const unsigned char *>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = in[i];
        if (c < 0x80) {
            out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            ++i;
        } else if (c == 0xE0 && i + 2 < n && in[i + 1] >= 0xB8 && in[i + 1] <= 0xBB &&
                   (in[i + 2] & 0xC0) == 0x80) {
            // U+0E00..U+0EFF, Thai and Lao: no letter case.
            out[i] = static_cast<char>(c);
            out[i + 1] = static_cast<char>(in[i + 1]);
            out[i + 2] = static_cast<char>(in[i + 2]);
            i += 3;
        } else {
            const QByteArray folded =
                QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded().toUtf8();
            out.assign(folded.constData(), static_cast<std::size_t>(folded.size()));
            return;
        }
    }
}

std::string foldText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    foldUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), out);
    return out;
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
